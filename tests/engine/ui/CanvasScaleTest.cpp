// A canvas made for 1280x720 lays out, sizes text and takes hits in proportion to the window's
// shorter side, with a user's factor on top; without a reference size a unit stays a pixel.
#include "engine/render/Font.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::ui::Canvas;
using engine::ui::CanvasScale;
using engine::ui::Rect;
using engine::ui::RectTransform;
using engine::ui::ScreenRect;
using engine::ui::Text;
using engine::ui::TextLine;
using namespace ui_test;

TEST_F(UiTest, ACanvasWithAReferenceSizeScalesLayoutTextAndHitsByTheShorterSide) {
    root.GetComponent<Canvas>()->referenceResolution = Vec2(1280, 720);
    GameObject w = world.CreateObject("Button", root.transform());
    auto* rt = w.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = Vec2(0.5f, 0.25f);
    rt->anchoredPosition = Vec2(100, 0);
    rt->sizeDelta = Vec2(200, 60);
    auto* label = w.AddComponent<Text>();
    label->fontSize = 30;
    int clicks = 0;
    w.AddComponent<ui::Image>();
    w.AddComponent<ui::Button>()->onClick.AddListener(w, [&clicks] { ++clicks; });
    struct Case {
        Vec2 screen;
        float userScale;
        float scale; // pixels per unit
    };
    const Case cases[] = {{{1280, 720}, 1.0f, 1.0f},
                          {{3840, 2160}, 1.0f, 3.0f},
                          {{480, 800}, 1.0f, 480.0f / 720},
                          {{640, 480}, 1.0f, 480.0f / 720},
                          {{1280, 720}, 1.25f, 1.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        Input::SetScreenSize(c.screen);
        Canvas::SetUserScale(c.userScale);
        const Vec2 centre(c.screen.x * 0.5f + 100 * c.scale, c.screen.y * 0.25f);
        const Rect r = ScreenRect(w.transform());
        EXPECT_NEAR(r.center().x, centre.x, 0.01f);
        EXPECT_NEAR(r.center().y, centre.y, 0.01f);
        EXPECT_NEAR(r.width(), 200 * c.scale, 0.01f);
        EXPECT_NEAR(r.height(), 60 * c.scale, 0.01f);
        EXPECT_NEAR(CanvasScale(w.transform()), c.scale, 1e-4f);
        if (const auto font = Font::Default()) {
            label->text = "Go";
            const std::vector<TextLine> lines = label->Layout(r, *font);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NEAR(lines[0].pixelSize, 30 * c.scale, 0.01f);
        }
        // The button is hit where it is drawn, not where its 1280x720 layout would put it.
        const int before = clicks;
        Tap(centre);
        EXPECT_EQ(clicks, before + 1);
    }
    Canvas::SetUserScale(0.1f);
    EXPECT_FLOAT_EQ(Canvas::UserScale(), 0.5f) << "clamped";
    Canvas::SetUserScale(1.0f);
    // Without a reference size a unit is a pixel whatever the window.
    root.GetComponent<Canvas>()->referenceResolution = Vec2(0.0f);
    Input::SetScreenSize(Vec2(3840, 2160));
    EXPECT_NEAR(ScreenRect(w.transform()).width(), 200.0f, 0.01f);
    Input::SetScreenSize(Vec2(1280, 720));
}

// The panels' words and buttons fit every window from 640x480 to 3840x2160, portrait ones too,
// and none of them lies over the gun. Laid out headless, without a renderer.
#include "game/player/Player.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::GameSession;

namespace {

struct Box {
    Vec2 min{1e9f}, max{-1e9f};
    void Add(Vec2 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool Overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

/// The components of kind T on `node` and every active object below it, in hierarchy order.
template <class T>
void Collect(Transform node, std::vector<T*>& out) {
    if (!node.gameObject().activeInHierarchy())
        return;
    if (T* c = node.gameObject().GetComponent<T>())
        out.push_back(c);
    for (Transform child : node.children())
        Collect(child, out);
}

template <class T>
std::vector<T*> Below(Transform node) {
    std::vector<T*> out;
    Collect(node, out);
    return out;
}

TEST(PanelLayoutTest, PanelWordsAndButtonsFitEveryWindowAndStayOffTheGun) {
    const auto font = Font::Default();
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    GameSession game;
    ASSERT_TRUE(game.booted());
    const Vec2 sizes[] = {{640, 480}, {800, 600}, {1280, 720}, {3840, 2160}, {480, 800}, {720, 1280}};
    for (const Vec2 size : sizes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        Input::SetScreenSize(size);
        game.Frames(2);
        // Where the gun shows: its drum's barrels from end to end.
        Transform drum = game.Player()->transform().parent().Find("GunModel").Find("Drum");
        ASSERT_TRUE(drum);
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        Box gun;
        for (Transform barrel : drum.children())
            for (float z = -0.5f; z <= 0.5f; z += 0.1f)
                gun.Add(Vec2(cam->WorldToScreenPoint(barrel.TransformPoint(Vec3(0, 0, z)))));
        ASSERT_LT(gun.min.x, gun.max.x);
        for (PanelType type : {PanelType::PanelMain, PanelType::PanelWin, PanelType::PanelLose}) {
            SCOPED_TRACE(static_cast<int>(type));
            Mgr::UIMgr::Instance().OpenPanel(type);
            game.Frames(1);
            auto* panel = Mgr::UIMgr::Instance().Panel(type);
            ASSERT_NE(panel, nullptr);
            int words = 0;
            for (ui::Text* text : Below<ui::Text>(panel->transform())) {
                SCOPED_TRACE(text->gameObject().name() + ": " + text->text);
                for (const ui::TextLine& line : text->Layout(ui::ScreenRect(text->transform()), *font)) {
                    Box b;
                    b.Add(line.baseline - Vec2(0, font->Descent(line.pixelSize)));
                    b.Add(line.baseline + Vec2(line.width, font->Ascent(line.pixelSize)));
                    EXPECT_GE(b.min.x, -1.0f);
                    EXPECT_LE(b.max.x, size.x + 1.0f);
                    EXPECT_GE(b.min.y, -1.0f);
                    EXPECT_LE(b.max.y, size.y + 1.0f);
                    EXPECT_FALSE(b.Overlaps(gun)) << "over the gun";
                    ++words;
                }
            }
            EXPECT_GE(words, 2);
            for (ui::Button* button : Below<ui::Button>(panel->transform())) {
                const ui::Rect r = ui::ScreenRect(button->transform());
                Box b;
                b.Add(r.min);
                b.Add(r.max);
                EXPECT_GE(b.min.x, 0.0f);
                EXPECT_LE(b.max.x, size.x);
                EXPECT_FALSE(b.Overlaps(gun)) << button->gameObject().name() << " over the gun";
            }
            Mgr::UIMgr::Instance().Close(type);
        }
    }
}

} // namespace

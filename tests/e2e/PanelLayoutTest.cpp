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

#include <map>
#include <string>
#include <vector>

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

struct Word {
    std::string what;
    Box box;
    float pixelSize;
};

/// Every laid-out line of the texts below `node`, with its box in pixels. Lines must not leave
/// their own text's rectangle sideways (a clipped or cut word).
std::vector<Word> WordsBelow(Transform node, const Font& font) {
    std::vector<Word> words;
    for (ui::Text* text : Below<ui::Text>(node)) {
        const ui::Rect rect = ui::ScreenRect(text->transform());
        for (const ui::TextLine& line : text->Layout(rect, font)) {
            Word w{text->gameObject().name() + ": " + line.text, {}, line.pixelSize};
            w.box.Add(line.baseline - Vec2(0, font.Descent(line.pixelSize)));
            w.box.Add(line.baseline + Vec2(line.width, font.Ascent(line.pixelSize)));
            EXPECT_GE(w.box.min.x, rect.min.x - 1.0f) << w.what << " sticks out of its box";
            EXPECT_LE(w.box.max.x, rect.max.x + 1.0f) << w.what << " sticks out of its box";
            words.push_back(std::move(w));
        }
    }
    return words;
}

/// The words inside the window and none over another.
void ExpectApartAndInside(const std::vector<Word>& words, Vec2 size) {
    for (size_t i = 0; i < words.size(); ++i) {
        const Box& b = words[i].box;
        EXPECT_GE(b.min.x, -1.0f) << words[i].what;
        EXPECT_LE(b.max.x, size.x + 1.0f) << words[i].what;
        EXPECT_GE(b.min.y, -1.0f) << words[i].what;
        EXPECT_LE(b.max.y, size.y + 1.0f) << words[i].what;
        for (size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(b.Overlaps(words[j].box)) << words[i].what << " over " << words[j].what;
    }
}

std::string SizeName(Vec2 size) {
    return std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
}

const Vec2 kSizes[] = {{640, 480},   {800, 600}, {1280, 720}, {1920, 1080},
                       {3840, 2160}, {480, 800}, {720, 1280}};

TEST(PanelLayoutTest, PanelWordsAndButtonsFitEveryWindowAndStayOffTheGun) {
    const auto font = Font::Default();
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    GameSession game;
    ASSERT_TRUE(game.booted());
    // Each panel's text sizes against the window's shorter side, as laid out at 1280x720.
    std::map<std::string, float> atReference;
    for (const Vec2 size : kSizes) {
        SCOPED_TRACE(SizeName(size));
        Input::SetScreenSize(size);
        game.Frames(2);
        // Where the gun shows: its drum's barrels from end to end.
        Transform drum = game.Player()->transform().Find("Drum");
        ASSERT_TRUE(drum);
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        Box gun;
        for (Transform barrel : drum.children())
            for (float z = -0.5f; z <= 0.5f; z += 0.1f)
                gun.Add(Vec2(cam->WorldToScreenPoint(barrel.TransformPoint(Vec3(0, 0, z)))));
        ASSERT_LT(gun.min.x, gun.max.x);
        const float shorter = std::min(size.x, size.y);
        for (PanelType type : {PanelType::PanelMain, PanelType::PanelWin, PanelType::PanelLose}) {
            SCOPED_TRACE(static_cast<int>(type));
            Mgr::UIMgr::Instance().OpenPanel(type);
            game.Frames(1);
            auto* panel = Mgr::UIMgr::Instance().Panel(type);
            ASSERT_NE(panel, nullptr);
            const std::vector<Word> words = WordsBelow(panel->transform(), *font);
            EXPECT_GE(words.size(), 2u);
            ExpectApartAndInside(words, size);
            for (const Word& w : words) {
                EXPECT_FALSE(w.box.Overlaps(gun)) << w.what << " over the gun";
                // The same share of the shorter side as at 1280x720: only a portrait window, at
                // most as wide as 720 lines of the reference, may shrink a long line to fit.
                const std::string key = std::to_string(static_cast<int>(type)) + w.what;
                const float share = w.pixelSize / shorter;
                if (size == Vec2(1280, 720))
                    atReference[key] = share;
                else if (auto it = atReference.find(key); it != atReference.end()) {
                    if (size.x >= size.y)
                        EXPECT_NEAR(share, it->second, it->second * 0.02f) << w.what;
                    else
                        EXPECT_GE(share, it->second * 0.6f) << w.what;
                    EXPECT_LE(share, it->second * 1.02f) << w.what;
                }
            }
            for (ui::Button* button : Below<ui::Button>(panel->transform())) {
                const ui::Rect r = ui::ScreenRect(button->transform());
                Box b;
                b.Add(r.min);
                b.Add(r.max);
                EXPECT_GE(b.min.x, 0.0f);
                EXPECT_LE(b.max.x, size.x);
                EXPECT_FALSE(b.Overlaps(gun)) << button->gameObject().name() << " over the gun";
                // A button a thumb can hit: at least 6 % of the shorter side tall.
                EXPECT_GE(r.height(), 0.06f * shorter) << button->gameObject().name();
            }
            Mgr::UIMgr::Instance().Close(type);
        }
    }
    EXPECT_FALSE(atReference.empty()); // 1280x720 comes before the sizes compared with it
    Input::SetScreenSize({1280, 720});
}

TEST(PanelLayoutTest, TheHudsWordsFitEveryWindowAndGrowWithIt) {
    const auto font = Font::Default();
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(2);
    game.Tap(game.ScreenCentre());
    game.Frames(20); // in play, the colour turn over
    for (const Vec2 size : kSizes) {
        SCOPED_TRACE(SizeName(size));
        Input::SetScreenSize(size);
        game.Frames(2);
        Transform hud = GameObject::Find("Hud").transform();
        ASSERT_TRUE(hud);
        const std::vector<Word> words = WordsBelow(hud, *font);
        EXPECT_GE(words.size(), 2u); // the level and the enemies left at least
        ExpectApartAndInside(words, size);
        for (const Word& w : words)
            EXPECT_GE(w.pixelSize, 0.025f * std::min(size.x, size.y)) << w.what << " is too small";
    }
    Input::SetScreenSize({1280, 720});
}

} // namespace

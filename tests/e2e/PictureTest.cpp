// The game itself drawn by the real renderer under Xvfb, on level 2 (two enemy colours, so the
// colour panel has buttons): a picture during play shows the sky, the ground, the shown colour
// buttons at their places (and not the hidden ones), the enemies in their colours where they
// stand; a picture after the win shows the win panel over the dimmed level. Skipped without a
// display.
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/GameSession.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>

using namespace engine;
using testing_support::AssetCopy;
using testing_support::GameSession;

namespace {

Mgr::UIMgr& UI() {
    return Mgr::UIMgr::Instance();
}

/// True when `p` is `c` under some shading: the same hue and saturation, any brightness from dim
/// to full (the balls are lit, the UI is not).
bool SameHue(glm::u8vec4 p, glm::vec4 c) {
    const glm::vec3 pv = glm::vec3(p) / 255.0f;
    const glm::vec3 cv(c);
    const float s = glm::dot(pv, cv) / glm::dot(cv, cv);
    if (s < 0.25f || s > 1.4f)
        return false;
    return glm::length(pv - s * cv) <= 0.12f * glm::length(pv);
}

bool Near(glm::u8vec4 a, glm::vec4 expected, int tol) {
    const glm::ivec4 e(glm::round(expected * 255.0f));
    return std::abs(a.x - e.x) <= tol && std::abs(a.y - e.y) <= tol && std::abs(a.z - e.z) <= tol;
}

/// The grass: olive, green over red over blue.
bool Greenish(glm::u8vec4 c) {
    return c.y > 60 && c.y > c.x + 6 && c.y > c.z + 25;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Level 2 first: its enemies come in two colours, so the colour panel shows two buttons.
        ASSERT_TRUE(assets.StartAt(1));

        testing_support::TestWindow opened = testing_support::OpenTestWindow();
        if (!opened)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        window = std::move(opened.window);
        renderer = std::move(opened.renderer);
        window->PumpEvents({});
        size = window->DrawableSize();
        game = std::make_unique<GameSession>(assets.root());
        ASSERT_TRUE(game->booted());
        Input::SetScreenSize(Vec2(size));
        game->Frames(1);
    }
    void TearDown() override {
        RenderSystem::AttachRenderer(nullptr);
        game.reset();
    }
    /// One more frame, drawn and read back before the swap. The frames before it run without the
    /// renderer: software GL would make the test slow and the picture is the same.
    Image Picture() {
        RenderSystem::AttachRenderer(renderer.get());
        game->Frames(1);
        RenderSystem::AttachRenderer(nullptr);
        Image img = renderer->ReadBackBuffer();
        window->SwapBuffers();
        return img;
    }
    glm::u8vec4 At(const Image& img, Vec2 p) const {
        return img.AtScreen(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    AssetCopy assets;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<GameSession> game;
    glm::ivec2 size{0};
};

TEST_F(PictureTest, InPlayTheLevelItsEnemiesAndTheColourPanelAreDrawn) {
    game->Tap(game->ScreenCentre()); // starts the level
    ASSERT_TRUE(UI().IsOpen(PanelType::PanelChangeWeaponColor));
    game->Frames(60);
    const Image img = Picture();
    ASSERT_EQ(img.width, size.x);
    ASSERT_EQ(img.height, size.y);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);

    // The sky at the sides under the HUD's top line, the ground along the bottom edge's middle.
    EXPECT_TRUE(Near(img.AtScreen(4, size.y * 4 / 5), cam->backgroundColor, 2));
    EXPECT_TRUE(Near(img.AtScreen(size.x - 4, size.y * 4 / 5), cam->backgroundColor, 2));
    EXPECT_TRUE(Greenish(img.AtScreen(size.x - 6, 6))) << "grass beside the path";

    // Every colour button in its own colour where the layout puts it, if and only if the level
    // has that colour (level 2: red and blue).
    GameObject group = GameObject::Find("ButtonGroup");
    ASSERT_TRUE(group);
    int shown = 0;
    for (Transform b : group.transform().children()) {
        SCOPED_TRACE(b.name());
        auto* image = b.gameObject().GetComponent<ui::Image>();
        ASSERT_NE(image, nullptr);
        const ui::Rect r = ui::ScreenRect(b);
        const Vec2 p = r.center() + Vec2(0.0f, r.height() * 0.35f); // above the digit
        if (b.gameObject().activeInHierarchy()) {
            ++shown;
            EXPECT_TRUE(Near(At(img, p), image->color, 3));
        } else {
            EXPECT_FALSE(Near(At(img, p), image->color, 20)) << "a hidden button is drawn";
        }
    }
    EXPECT_EQ(shown, 2);

    // Each enemy of the stage in play shows its balls' colour around where its balls are.
    const auto& enemies = Mgr::EnemyMgr::Instance().enemies;
    ASSERT_FALSE(enemies.empty());
    std::set<int> colours;
    for (const auto& e : enemies) {
        ASSERT_TRUE(e);
        auto* body = e->gameObject().GetComponentInChildren<Vantrok::GameLogic::EnemyBallBody>();
        ASSERT_NE(body, nullptr);
        ASSERT_FALSE(body->listBallSript.empty());
        const GameObject ball = body->listBallSript[body->listBallSript.size() / 2];
        ASSERT_TRUE(ball);
        auto* mr = ball.GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(mr, nullptr);
        ASSERT_TRUE(mr->sharedMaterial(0));
        const glm::vec4 colour = mr->sharedMaterial(0)->MainColor();
        const Vec3 sp = cam->WorldToScreenPoint(ball.transform().position());
        if (sp.z <= 0.0f)
            continue;
        SCOPED_TRACE(e->gameObject().name());
        int match = 0;
        for (int y = static_cast<int>(sp.y) - 40; y <= static_cast<int>(sp.y) + 40; ++y)
            for (int x = static_cast<int>(sp.x) - 40; x <= static_cast<int>(sp.x) + 40; ++x)
                match += SameHue(img.AtScreen(x, y), colour);
        EXPECT_GT(match, 10);
        // They stand in the middle band of the screen, above the ground's near edge.
        EXPECT_GT(sp.y, size.y * 0.2f);
        EXPECT_LT(sp.y, size.y * 0.8f);
        colours.insert(static_cast<int>(e->colorEeum));
    }
    EXPECT_EQ(colours.size(), 2u) << "level 2's first stage has both colours";
}

TEST_F(PictureTest, EnemiesStandOnSoftShadows) {
    game->Tap(game->ScreenCentre());
    game->Frames(60);
    const Image img = Picture();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const auto& enemies = Mgr::EnemyMgr::Instance().enemies;
    ASSERT_FALSE(enemies.empty());
    // Ground is grass (green) or the path (earth: red over green over blue); the balls of level 2
    // (red, blue) are neither.
    auto green = [](glm::u8vec4 c) { return c.y > c.x + 8 && c.y > c.z + 8; };
    auto earth = [](glm::u8vec4 c) { return c.x >= c.y && c.y > c.z + 5 && c.x > c.z + 10; };
    for (const auto& e : enemies) {
        ASSERT_TRUE(e);
        SCOPED_TRACE(e->gameObject().name());
        // Where the feet stand: the middle of the two feet's balls, on the ground.
        Vec3 feet(0.0f);
        int n = 0;
        for (const auto& ref : e->generateBallBodies) {
            const auto* body = ref.Get();
            if (body == nullptr || (body->characterJoint != CharacterJoint::Ankle_L &&
                                    body->characterJoint != CharacterJoint::Ankle_R))
                continue;
            for (const GameObject& ball : body->listBallSript) {
                feet += ball.transform().position();
                ++n;
            }
        }
        ASSERT_GT(n, 0);
        feet /= static_cast<float>(n);
        feet.y = 0.0f;
        // Ground around the feet (not the balls) against the same kind of ground 2.5 m behind
        // them, along the path (nearly the same distance: the same haze and distance shading).
        int darker = 0, seen = 0;
        for (float dz = -0.3f; dz <= 0.9f; dz += 0.05f) {
            for (float dx = -0.6f; dx <= 0.6f; dx += 0.05f) {
                const Vec3 at = cam->WorldToScreenPoint(feet + Vec3(dx, 0, dz));
                const Vec3 side = cam->WorldToScreenPoint(feet + Vec3(dx, 0, dz + 2.5f));
                const glm::u8vec4 a = At(img, Vec2(at)), b = At(img, Vec2(side));
                if (!((green(a) && green(b)) || (earth(a) && earth(b))))
                    continue;
                ++seen;
                darker += a.y < b.y * 0.85f;
            }
        }
        ASSERT_GT(seen, 50) << "the ground around the feet is in view";
        EXPECT_GT(darker, seen / 10) << "a shadow darkens the ground under and beside the body";
    }
}

TEST_F(PictureTest, TheGroundHasNoSeamDownTheMiddleColumn) {
    game->Tap(game->ScreenCentre());
    game->Frames(5);
    // The bare ground: no enemies and no gun in front of it.
    for (Transform level : GameObject::Find("Levels").transform().children())
        level.gameObject().SetActive(false);
    game->Player()->transform().Find("Gun").gameObject().SetActive(false);
    game->Player()->transform().parent().Find("GunModel").gameObject().SetActive(false);
    const Image img = Picture();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const Vec3 horizon = cam->WorldToScreenPoint(cam->transform().position() + Vec3(0, 0, 1000));
    const int top = static_cast<int>(horizon.y) - 6;
    ASSERT_GT(top, 100);
    // Across the middle column the ground steps no more than across any other: the mean signed
    // step over every ground row, at the middle and at columns beside it.
    auto step = [&](int x) {
        float sum = 0.0f;
        for (int y = 0; y < top; ++y) {
            const glm::ivec4 a(img.AtScreen(x - 2, y)), b(img.AtScreen(x + 2, y));
            sum += static_cast<float>((b.x - a.x) + (b.y - a.y) + (b.z - a.z)) / 3.0f;
        }
        return sum / static_cast<float>(top);
    };
    const int mid = size.x / 2;
    EXPECT_LT(std::abs(step(mid)), 1.5f) << "at the middle column";
    EXPECT_LT(std::abs(step(mid - 1)), 1.5f);
    EXPECT_LT(std::abs(step(mid + 1)), 1.5f);
}

TEST_F(PictureTest, TheGunShowsItsFourBarrelsAndTheHudItsLineFrameAndBanner) {
    game->Tap(game->ScreenCentre());
    game->Frames(30);
    Image img = Picture();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);

    // Each of the drum's four barrels shows its colour around the middle of its rear end.
    Transform drum = game->Player()->transform().parent().Find("GunModel").Find("Drum");
    ASSERT_TRUE(drum);
    for (const char* colour : {"Red", "Blue", "Green", "Pink"}) {
        SCOPED_TRACE(colour);
        Transform barrel = drum.Find(std::string("Barrel") + colour);
        ASSERT_TRUE(barrel);
        auto* mr = barrel.gameObject().GetComponent<MeshRenderer>();
        ASSERT_NE(mr, nullptr);
        const glm::vec4 want = mr->sharedMaterial(0)->MainColor();
        // Somewhere along the barrel (the lowest one shows only past the hub's bracket).
        int match = 0;
        for (float z = -0.5f; z <= 0.5f; z += 0.1f) {
            const Vec3 sp = cam->WorldToScreenPoint(barrel.TransformPoint(Vec3(0, 0, z)));
            for (int y = static_cast<int>(sp.y) - 4; y <= static_cast<int>(sp.y) + 4; ++y)
                for (int x = static_cast<int>(sp.x) - 4; x <= static_cast<int>(sp.x) + 4; ++x)
                    match += SameHue(img.AtScreen(x, y), want);
        }
        EXPECT_GT(match, 20);
    }

    // The HUD's line along the top is darker than the sky below it; the current colour's button
    // (level 2 starts blue) has a white frame around it.
    Transform hud = GameObject::Find("Hud").transform();
    ASSERT_TRUE(hud.Find("Top").gameObject().activeSelf());
    const ui::Rect top = ui::ScreenRect(hud.Find("Top"));
    const glm::u8vec4 line = At(img, Vec2(size.x * 0.3f, top.center().y));
    const glm::u8vec4 sky = At(img, Vec2(size.x * 0.3f, top.min.y - 8));
    EXPECT_LT(line.x + line.y + line.z, sky.x + sky.y + sky.z - 60);
    ASSERT_TRUE(hud.Find("Frame").gameObject().activeSelf());
    const ui::Rect blue = ui::ScreenRect(GameObject::Find("ButtonBlue").transform());
    const glm::u8vec4 frame = At(img, Vec2(blue.center().x, blue.min.y - 2));
    EXPECT_GT(std::min({frame.x, frame.y, frame.z}), 200) << "a white frame under the blue button";

    // A cleared stage: the banner is drawn in its dark box with light letters.
    game->KillRegisteredEnemies();
    game->Frames(10);
    img = Picture();
    ASSERT_TRUE(hud.Find("Banner").gameObject().activeSelf());
    const ui::Rect banner = ui::ScreenRect(hud.Find("Banner"));
    int letters = 0, box = 0;
    for (int y = static_cast<int>(banner.min.y) + 2; y < static_cast<int>(banner.max.y) - 2; y += 2)
        for (int x = static_cast<int>(banner.min.x) + 2; x < static_cast<int>(banner.max.x) - 2; x += 2) {
            const glm::u8vec4 p = img.AtScreen(x, y);
            letters += p.x > 200 && p.y > 180;
            box += p.x < 110 && p.z < 140;
        }
    EXPECT_GT(letters, 30) << "the words";
    EXPECT_GT(box, letters) << "the box around them";
}

TEST_F(PictureTest, TheLoseTitleReadsOverTheEnemyThatReachedThePlayer) {
    game->Tap(game->ScreenCentre());
    ASSERT_TRUE(game->RunUntil([] { return UI().IsOpen(PanelType::PanelLose); }, 90.0));
    game->Frames(5);
    const Image img = Picture();
    auto* panel = UI().Panel(PanelType::PanelLose);
    ASSERT_NE(panel, nullptr);
    Transform title = panel->transform().Find("Title");
    ASSERT_TRUE(title);
    auto* text = title.gameObject().GetComponent<ui::Text>();
    ASSERT_NE(text, nullptr);
    const auto font = Font::Default();
    ASSERT_TRUE(font);
    const std::vector<ui::TextLine> lines = text->Layout(ui::ScreenRect(title), *font);
    ASSERT_EQ(lines.size(), 1u);
    const ui::TextLine& line = lines[0];
    // Relative luminance of each pixel in the words' box: the letters are its brightest part, what
    // shows around and between them its darkest; their contrast ratio, as legibility guides count it.
    auto luminance = [](glm::u8vec4 c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.x / 255.0f) + 0.7152f * lin(c.y / 255.0f) + 0.0722f * lin(c.z / 255.0f);
    };
    std::vector<float> l;
    const int x0 = static_cast<int>(line.baseline.x), x1 = static_cast<int>(line.baseline.x + line.width);
    const int y0 = static_cast<int>(line.baseline.y),
              y1 = static_cast<int>(line.baseline.y + font->Ascent(line.pixelSize) * 0.7f);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            l.push_back(luminance(img.AtScreen(x, y)));
    ASSERT_GT(l.size(), 1000u);
    std::sort(l.begin(), l.end());
    const float letters = l[l.size() * 95 / 100], ground = l[l.size() * 30 / 100];
    EXPECT_GT((letters + 0.05f) / (ground + 0.05f), 4.5f) << letters << " over " << ground;
}

TEST_F(PictureTest, AfterTheWinTheWinPanelIsDrawnOverTheDimmedLevel) {
    game->Tap(game->ScreenCentre());
    for (int stage = 0; stage < 3 && !UI().IsOpen(PanelType::PanelWin); ++stage) {
        game->KillRegisteredEnemies();
        ASSERT_TRUE(game->RunUntil(
            [] { return !Mgr::EnemyMgr::Instance().enemies.empty() || UI().IsOpen(PanelType::PanelWin); },
            10.0));
    }
    ASSERT_TRUE(UI().IsOpen(PanelType::PanelWin));
    game->Frames(30);
    const Image img = Picture();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);

    // The panel's veil dims the sky.
    const glm::u8vec4 sky = img.AtScreen(4, size.y - 4);
    const glm::ivec4 clear(glm::round(cam->backgroundColor * 255.0f));
    EXPECT_LT(sky.z, clear.z - 30);

    // The next button in its colour at its place (beside its label), the title in gold letters.
    auto* panel = UI().Panel(PanelType::PanelWin);
    ASSERT_NE(panel, nullptr);
    GameObject next = panel->transform().Find("ButtonNext").gameObject();
    ASSERT_TRUE(next);
    const ui::Rect r = ui::ScreenRect(next.transform());
    EXPECT_TRUE(r.Contains(Vec2(size.x * 0.5f, size.y * 0.61f))) << "in the upper half, clear of the gun";
    auto* image = next.GetComponent<ui::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Near(At(img, {r.min.x + 8.0f, r.center().y}), image->color, 3));
    GameObject title = panel->transform().Find("Title").gameObject();
    ASSERT_TRUE(title);
    const ui::Rect t = ui::ScreenRect(title.transform());
    int gold = 0;
    for (int y = static_cast<int>(t.min.y); y < static_cast<int>(t.max.y); ++y)
        for (int x = static_cast<int>(t.min.x); x < static_cast<int>(t.max.x); ++x)
            gold += Near(img.AtScreen(x, y), {1.0f, 0.85f, 0.3f, 1.0f}, 12);
    EXPECT_GT(gold, 1500) << "YOU WIN! in large gold letters";
}

} // namespace

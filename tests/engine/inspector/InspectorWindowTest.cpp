// The inspector in a real window under Xvfb, over the game: opened, an enemy selected by its path
// shows its fields (and the picture has them); a click at a ball's screen point selects that ball
// without the game seeing the click; F1 closes it. Skipped when no display can be opened.
// PRISMGUN_INSPECTOR_PICTURE=FILE keeps the picture of the picked ball (the README's).
#include "engine/inspector/Inspector.h"

#include "engine/headless/Dump.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "tests/support/GameSession.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using engine::inspector::Inspector;

constexpr const char* kEnemyPath = "Levels/Level1/Stage1/Enemy1";

class InspectorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.booted());
        engine::inspector::Install(true);
        options.size = {1280.0f, 720.0f};
        // A run with a closing picture has frames of a fixed length (options.dt), so game time
        // is exact here; no limit is set, so that picture is never taken.
        options.screenshot = (shots / "end.png").string();
        loop = engine::WindowLoop::Create(session.world(), options);
        engine::SetWindowOverlayFactory(nullptr);
        if (!loop) {
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        }
        std::filesystem::create_directories(shots);
        loop->SetScreenshotDir(shots);
        inspector = dynamic_cast<Inspector*>(loop->overlay());
        ASSERT_NE(inspector, nullptr);
        ASSERT_TRUE(Steps(30)); // the level stands, its enemies made of their balls
    }
    void TearDown() override {
        loop.reset();
        std::error_code ec;
        std::filesystem::remove_all(shots, ec);
    }

    bool Steps(int n) {
        for (int i = 0; i < n; ++i) {
            if (!loop->Step()) {
                return false;
            }
        }
        return true;
    }
    static void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }
    static void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            Push(e);
        }
    }
    /// A left click at a screen point (pixels from the bottom-left), as SDL reports it.
    void Click(engine::Vec2 screen) {
        const int x = static_cast<int>(screen.x);
        const int y = loop->window().Size().y - 1 - static_cast<int>(screen.y);
        SDL_WarpMouseInWindow(static_cast<SDL_Window*>(loop->window().nativeWindow()), x, y);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = x;
        move.motion.y = y;
        Push(move);
        ASSERT_TRUE(Steps(2)); // the inspector learns where the pointer is
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            Push(e);
        }
    }

    testing_support::GameSession session;
    std::filesystem::path shots =
        std::filesystem::temp_directory_path() / ("prismgun-inspector-" + std::to_string(::getpid()));
    engine::RunOptions options;
    std::unique_ptr<engine::WindowLoop> loop;
    Inspector* inspector = nullptr;
};

/// Rows of text in a region of the picture: runs of pixel rows with bright, grey (text) pixels.
int TextRows(const engine::Image& img, int x0, int y0, int x1, int y1) {
    int rows = 0;
    bool inRow = false;
    for (int y = y0; y < y1; ++y) {
        bool text = false;
        for (int x = x0; x < x1 && !text; ++x) {
            const glm::u8vec4 p = img.At(x, y);
            text = p.x > 200 && p.y > 200 && p.z > 200;
        }
        rows += text && !inRow ? 1 : 0;
        inRow = text;
    }
    return rows;
}

TEST_F(InspectorWindowTest, AnEnemySelectedByItsPathShowsItsFields) {
    const engine::GameObject enemy = engine::FindTarget(kEnemyPath);
    ASSERT_TRUE(enemy) << kEnemyPath;
    inspector->Select(enemy);
    ASSERT_TRUE(Steps(2));
    const std::vector<std::string>& shown = inspector->shownFields();
    for (const char* field : {"Enemey.colorEeum", "Enemey.enemystate", "Enemey.jointInfos"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), field), shown.end()) << field;
    }

    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    const auto picture = engine::LoadPngFile(loop->lastScreenshot().string());
    ASSERT_TRUE(picture);
    // The object window (top right) is full of lines of fields, the game's sky would have none.
    const int w = picture->width;
    EXPECT_GE(TextRows(*picture, w - 400, 30, w - 10, 420), 12);

    // Closed, it draws nothing and the same region is the game's.
    Key(SDLK_F1);
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(inspector->open());
    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    const auto closed = engine::LoadPngFile(loop->lastScreenshot().string());
    ASSERT_TRUE(closed);
    EXPECT_LE(TextRows(*closed, w - 400, 30, w - 10, 420), 2);
}

TEST_F(InspectorWindowTest, AClickAtABallsScreenPointSelectsThatBall) {
    // Past the start panel (it covers the screen, and a click on it picks it), a little into the
    // level; then held, so the ball stays where it was measured.
    session.Tap(session.ScreenCentre());
    ASSERT_TRUE(Steps(120));
    inspector->paused = true;
    ASSERT_TRUE(Steps(1));
    // The ball of the first enemy nearest the camera, so no other ball hides its middle.
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const engine::GameObject enemy = engine::FindTarget(kEnemyPath);
    ASSERT_TRUE(enemy);
    engine::GameObject ball;
    float nearest = 1e9f;
    std::vector<engine::Transform> stack{enemy.transform()};
    while (!stack.empty()) {
        const engine::Transform t = stack.back();
        stack.pop_back();
        for (const engine::Transform c : t.children()) {
            stack.push_back(c);
        }
        const auto* sphere = t.gameObject().GetComponent<engine::SphereCollider>();
        // (A foot's ball may dip into the ground, which then is what the click meets first.)
        if (sphere == nullptr || sphere->isTrigger || !t.gameObject().activeInHierarchy() ||
            t.position().y < sphere->radius + 0.05f) {
            continue;
        }
        const float depth = camera->WorldToScreenPoint(t.position()).z - sphere->radius;
        if (depth > 0.0f && depth < nearest) {
            nearest = depth;
            ball = t.gameObject();
        }
    }
    ASSERT_TRUE(ball) << "the enemy has no balls";
    const engine::Vec3 at = camera->WorldToScreenPoint(ball.transform().position());
    Click(engine::Vec2(at.x, at.y));
    ASSERT_TRUE(Steps(2));
    EXPECT_EQ(inspector->selected(), ball) << "picked " << engine::NodePath(inspector->selected().id())
                                           << ", not " << engine::NodePath(ball.id());

    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    if (const char* keep = std::getenv("PRISMGUN_INSPECTOR_PICTURE"); keep != nullptr && *keep != '\0') {
        std::filesystem::copy_file(loop->lastScreenshot(), keep,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Played on, the game's input has no press: the click stayed with the inspector.
    inspector->paused = false;
    ASSERT_TRUE(Steps(1));
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0) || engine::Input::GetMouseButtonUp(0))
        << "the game saw the click";
}

TEST_F(InspectorWindowTest, PauseHoldsTheGameStepLetsOneFrameThroughAndTheTimeScaleSlowsIt) {
    const double frame = options.dt;
    inspector->paused = true;
    ASSERT_TRUE(Steps(1));
    const double held = session.world().time();
    ASSERT_TRUE(Steps(5));
    EXPECT_EQ(session.world().time(), held);

    inspector->Step();
    ASSERT_TRUE(Steps(3));
    EXPECT_NEAR(session.world().time(), held + 1.0 / 60.0, 1e-6);

    inspector->paused = false;
    inspector->timeScale = 0.5f;
    const double slowed = session.world().time();
    ASSERT_TRUE(Steps(6));
    EXPECT_NEAR(session.world().time(), slowed + 6 * frame * 0.5, 1e-6);

    // Closed, the inspector holds nothing, whatever its settings.
    inspector->paused = true;
    Key(SDLK_F1);
    ASSERT_TRUE(Steps(1));
    ASSERT_FALSE(inspector->open());
    const double closed = session.world().time();
    ASSERT_TRUE(Steps(4));
    EXPECT_NEAR(session.world().time(), closed + 4 * frame, 1e-6);
}

} // namespace

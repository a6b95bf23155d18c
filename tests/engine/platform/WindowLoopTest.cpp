// The window loop under Xvfb on the sample scene: Escape stops game time while the scene stays
// drawn under a "Paused" line, F12 writes a numbered picture, the pressing key resumes without
// reaching the game, Escape twice quits, M mutes and unmutes with a note on screen for a moment,
// and a resized window lays its UI out in the new size.
// Skipped when no display can be opened.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"
#include "tests/support/TestWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace engine {
namespace {

constexpr int kSampleScene = 2;

class WindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(testing_support::RepoAssets());
        world = std::make_unique<World>();
        ASSERT_TRUE(world->LoadScene(kSampleScene, LoadSceneMode::Single));
        options.size = {640.0f, 360.0f};
        loop = WindowLoop::Create(*world, options);
        if (!loop)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        loop->SetScreenshotDir(shots.root());
    }
    void TearDown() override {
        loop.reset();
        world.reset();
    }
    void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            e.common.timestamp = SDL_GetTicks();
            SDL_PushEvent(&e);
        }
    }
    bool Steps(int n) {
        for (int i = 0; i < n; ++i)
            if (!loop->Step())
                return false;
        return true;
    }

    testing_support::TempAssets shots; // a throw-away folder for the pictures
    std::unique_ptr<World> world;
    RunOptions options;
    std::unique_ptr<WindowLoop> loop;
};

TEST_F(WindowLoopTest, EscapePausesTheGameF12TakesAPictureOfThePauseAndAKeyResumes) {
    ASSERT_TRUE(Steps(5));
    const double before = world->time();
    EXPECT_GT(before, 0.0);

    testing_support::LogCapture log;
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Steps(1));
    EXPECT_TRUE(loop->paused());
    ASSERT_TRUE(Steps(10));
    EXPECT_EQ(world->time(), before) << "a paused game advances no game time";

    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    ASSERT_EQ(loop->lastScreenshot(), shots.root() / "screenshot-001.png");
    EXPECT_EQ(log.Count("screenshot written: " + loop->lastScreenshot().string()), 1);
    EXPECT_TRUE(loop->paused()) << "F12 does not resume";
    const auto img = LoadPngFile(loop->lastScreenshot().string());
    ASSERT_TRUE(img);
    const glm::ivec2 size = loop->window().DrawableSize();
    ASSERT_EQ(img->width, size.x);
    // The sky is still drawn, but dimmed by the veil.
    const glm::u8vec4 sky = img->AtScreen(4, size.y - 4);
    const glm::ivec4 clear(glm::round(Camera::main()->backgroundColor * 255.0f));
    EXPECT_LT(sky.z, clear.z - 40);
    EXPECT_GT(sky.z, 40);
    // "Paused" in white letters just above the middle.
    int white = 0;
    for (int y = size.y / 2; y < size.y / 2 + 40; ++y)
        for (int x = size.x / 2 - 120; x < size.x / 2 + 120; ++x) {
            const auto c = img->AtScreen(x, y);
            white += c.x > 230 && c.y > 230 && c.z > 230;
        }
    EXPECT_GT(white, 150);

    // A colour key resumes; its press is the window's, not the game's.
    Key(SDLK_1);
    ASSERT_TRUE(loop->Step());
    EXPECT_FALSE(loop->paused());
    EXPECT_FALSE(Input::GetKeyDown("1"));
    EXPECT_FALSE(Input::GetKey("1"));
    ASSERT_TRUE(Steps(3));
    EXPECT_GT(world->time(), before);

    // A second F12 gets the next number.
    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    EXPECT_EQ(loop->lastScreenshot(), shots.root() / "screenshot-002.png");
}

TEST_F(WindowLoopTest, TheLastFrameDrawnReachesTheScreenWhenTheScreenGoesIdle) {
    // The pause's veil is drawn once; the frames after it draw nothing. Whatever order the loop
    // draws and presents in, the screen must then show the veiled picture, not the one before.
    if (!testing_support::KeepWindowPixels(loop->window()))
        GTEST_SKIP() << "the window's pixels cannot be read from the X server";
    ASSERT_TRUE(Steps(5));
    const glm::ivec3 clear(glm::round(glm::vec3(Camera::main()->backgroundColor) * 255.0f));
    const auto skyBlue = [&] {
        const Image shown = testing_support::WindowPixels(loop->window());
        return shown.Empty() ? -1 : static_cast<int>(shown.At(4, 4).z);
    };
    EXPECT_NEAR(skyBlue(), clear.z, 12) << "the sky in play";
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Steps(3));
    ASSERT_TRUE(loop->paused());
    EXPECT_LT(skyBlue(), clear.z - 40) << "the veiled sky of the pause is on screen";
    Key(SDLK_SPACE);
    ASSERT_TRUE(Steps(3));
    ASSERT_FALSE(loop->paused());
    EXPECT_NEAR(skyBlue(), clear.z, 12) << "and the game's own picture again once it plays on";
}

TEST_F(WindowLoopTest, EscapeTwiceQuits) {
    ASSERT_TRUE(Steps(2));
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Steps(2));
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(loop->Step());
    EXPECT_EQ(loop->exitCode(), 0);
}

/// The texts of the last frame's UI.
std::vector<std::string> DrawnTexts(World& world) {
    std::vector<std::string> out;
    for (const UiCommand& c : world.GetSystem<RenderSystem>()->LastList().ui) {
        if (const auto* t = std::get_if<UiText>(&c))
            out.push_back(t->text);
    }
    return out;
}

bool Drawn(World& world, const std::string& text) {
    const auto texts = DrawnTexts(world);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(WindowLoopTest, MMutesAndUnmutesWithANoteOnScreenForAMoment) {
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(Drawn(*world, "Sound off"));
    testing_support::LogCapture log;
    Key(SDLK_m);
    ASSERT_TRUE(Steps(1));
    EXPECT_TRUE(Audio::Muted());
    EXPECT_TRUE(Drawn(*world, "Sound off"));
    EXPECT_EQ(log.CountContaining("sound off"), 1);
    EXPECT_FALSE(Input::GetKeyDown("M")) << "the window's key, not the game's";

    Key(SDLK_m);
    ASSERT_TRUE(Steps(1));
    EXPECT_FALSE(Audio::Muted());
    EXPECT_TRUE(Drawn(*world, "Sound on"));
    EXPECT_FALSE(Drawn(*world, "Sound off"));

    // The note goes after a moment (a second and a half of the wall clock).
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    ASSERT_TRUE(Steps(1));
    EXPECT_FALSE(Drawn(*world, "Sound on"));
}

TEST(WindowLoopShotTest, ARunEndedByAfterFrameWritesItsLastFrame) {
    testing_support::TempAssets dir; // a throw-away folder for the picture (it points the root at it)
    Resources::SetRoot(testing_support::RepoAssets());
    World world;
    ASSERT_TRUE(world.LoadScene(kSampleScene, LoadSceneMode::Single));
    RunOptions options;
    options.size = {320.0f, 180.0f};
    options.screenshot = (dir.root() / "end.png").string();
    int frames = 0;
    options.afterFrame = [&frames] { return ++frames < 3; };
    auto loop = WindowLoop::Create(world, options);
    if (!loop)
        GTEST_SKIP() << "no display or no OpenGL 3.3";
    int steps = 0;
    while (loop->Step())
        ++steps;
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(loop->exitCode(), 0);
    const auto img = LoadPngFile(options.screenshot);
    ASSERT_TRUE(img) << "the last frame is written however the run ends";
    EXPECT_EQ(img->width, loop->window().DrawableSize().x);
}

TEST_F(WindowLoopTest, AResizedWindowKeepsItsButtonsAnchoredAndDrawnThere) {
    ASSERT_TRUE(Steps(2));
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    SDL_SetWindowSize(w, 900, 500);
    // The X server answers the resize asynchronously: step until the new size is in.
    for (int i = 0; i < 120 && loop->window().DrawableSize() != glm::ivec2(900, 500); ++i) {
        ASSERT_TRUE(loop->Step());
        SDL_Delay(5);
    }
    ASSERT_EQ(loop->window().DrawableSize(), glm::ivec2(900, 500)) << "the server did not resize";
    ASSERT_TRUE(Steps(1));
    EXPECT_EQ(Input::screenSize(), Vec2(900, 500));

    GameObject button = GameObject::Find("ButtonBlue");
    ASSERT_TRUE(button);
    const ui::Rect r = ui::ScreenRect(button.transform());
    // The panel spans the bottom of the screen, 16 px in: the blue button sits at 40 % of it.
    EXPECT_NEAR(r.center().x, 16.0f + (900.0f - 32.0f) * 0.4f, 2.0f);
    EXPECT_LT(r.max.y, 250.0f);

    Key(SDLK_F12);
    ASSERT_TRUE(Steps(1));
    const auto img = LoadPngFile(loop->lastScreenshot().string());
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 900);
    ASSERT_EQ(img->height, 500);
    const auto c = img->AtScreen(static_cast<int>(r.center().x), static_cast<int>(r.center().y) - 12);
    EXPECT_NEAR(c.x, 0.12f * 255, 4);
    EXPECT_NEAR(c.y, 0.40f * 255, 4);
    EXPECT_NEAR(c.z, 0.95f * 255, 4);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// Game time follows the clock in the window: at two frames a second each window frame runs as
// five game frames of 0.1 s, not one of 0.1 s (slow motion) nor one of 0.5 s (a jump).
TEST(WindowTimeTest, ASlowFrameRunsAsSeveralShortFramesAndGameTimeKeepsUpWithTheClock) {
    Resources::SetRoot(testing_support::RepoAssets());
    World world;
    ASSERT_TRUE(world.LoadScene(kSampleScene, LoadSceneMode::Single));
    RunOptions options;
    options.size = {320.0f, 180.0f};
    options.fps = 2;
    auto loop = WindowLoop::Create(world, options);
    if (!loop)
        GTEST_SKIP() << "no display or no OpenGL 3.3";
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const auto firstStart = Clock::now();
    ASSERT_TRUE(loop->Step()); // the first frame has the fallback length
    const double firstStep = seconds(Clock::now() - firstStart);
    const double gameStart = world.time();
    const long long framesStart = world.frameCount();
    const auto clockStart = Clock::now();
    double lastStep = 0.0;
    for (int i = 0; i < 4; ++i) {
        const auto stepStart = Clock::now();
        ASSERT_TRUE(loop->Step());
        lastStep = seconds(Clock::now() - stepStart);
    }
    const double real = seconds(Clock::now() - clockStart);
    const double game = world.time() - gameStart;
    EXPECT_GE(real, 1.4) << "the pacer holds the window to two frames a second";
    // The game's clock reads the time at each frame's start, this one at its end: the two differ
    // by the first and the last frame's own length at most (longer on a busy machine), not by the
    // frames between. Slow motion (one 0.1 s frame a window frame) would lose 0.4 s a frame.
    EXPECT_NEAR(game, real, std::max(firstStep, lastStep) + 0.1);
    // As many frames as the game time needs at 0.1 s a frame at most (how many that is depends on
    // how long the first step took: the pacer waits only from the second on).
    EXPECT_GE(world.frameCount() - framesStart, static_cast<long long>(std::ceil(game / 0.1 - 1e-6)))
        << "frames of at most 0.1 s";
}

TEST(PauseLinesTest, ThePauseWordsFitAcrossEveryWindowAndGrowWithIt) {
    const auto font = Font::Default();
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const Vec2 sizes[] = {{640, 480}, {1280, 720}, {3840, 2160}, {480, 800}, {720, 1280}};
    for (const Vec2 size : sizes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        std::vector<UiCommand> out;
        AppendPauseLines(out, size);
        int lines = 0;
        float paused = 0.0f;
        for (const UiCommand& c : out) {
            const auto* t = std::get_if<UiText>(&c);
            if (t == nullptr)
                continue;
            ++lines;
            const float width = font->MeasureText(t->text, t->pixelSize);
            EXPECT_GE(t->position.x, 0.0f) << t->text;
            EXPECT_LE(t->position.x + width, size.x) << t->text;
            if (t->text == "Paused")
                paused = t->pixelSize;
        }
        EXPECT_GE(lines, 2);
        EXPECT_NEAR(paused, 96.0f * std::max(0.5f, std::min(size.x, size.y) / 720.0f), 0.01f);
    }
}

} // namespace
} // namespace engine

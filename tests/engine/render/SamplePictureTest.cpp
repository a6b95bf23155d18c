// The sample scene (build index 2: the humanoid walking with coloured balls on its joints, a ground
// and a UI panel of four colour buttons with a text line) drawn by the real renderer under Xvfb,
// checked at known places. Skipped when there is no display.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "tests/support/TempAssets.h"
#include "tests/support/TestWindow.h"

namespace engine {
namespace {

constexpr int kSampleScene = 2;

class SamplePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(testing_support::RepoAssets());
        testing_support::TestWindow opened = testing_support::OpenTestWindow();
        if (!opened)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        window = std::move(opened.window);
        renderer = std::move(opened.renderer);
        window->PumpEvents({});
        size = window->DrawableSize();
        world = std::make_unique<World>();
        Input::SetScreenSize(Vec2(size));
        ASSERT_TRUE(world->LoadScene(kSampleScene, LoadSceneMode::Single));
        RenderSystem::AttachRenderer(renderer.get());
    }
    void TearDown() override {
        RenderSystem::AttachRenderer(nullptr);
        world.reset();
    }
    /// Runs frames for `seconds` of game time and returns the last picture.
    Image Run(float seconds) {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i)
            world->Frame(1.0f / 60.0f);
        Image img = renderer->ReadBackBuffer();
        window->SwapBuffers();
        return img;
    }
    static bool Near(glm::u8vec4 a, glm::vec4 expected, int tol) {
        const glm::ivec4 e(glm::round(expected * 255.0f));
        return std::abs(a.x - e.x) <= tol && std::abs(a.y - e.y) <= tol && std::abs(a.z - e.z) <= tol;
    }
    static bool Greenish(glm::u8vec4 c) { return c.y > 60 && c.y > c.x + 15 && c.y > c.z + 15; }
    /// The ground's shade as drawn, sampled off to the side of the humanoid.
    glm::u8vec4 GroundSample(const Image& img) const {
        const Vec3 p = Camera::main()->WorldToScreenPoint({-2.5f, 0, 1});
        return img.AtScreen(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    bool IsGround(const Image& img, glm::u8vec4 c) const {
        const glm::u8vec4 g = GroundSample(img);
        return std::abs(c.x - g.x) <= 12 && std::abs(c.y - g.y) <= 12 && std::abs(c.z - g.z) <= 12;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<World> world;
    glm::ivec2 size{0};
};

TEST_F(SamplePictureTest, SkyGroundButtonsTextAndTheHumanoidAreWhereTheSceneSays) {
    const Image img = Run(1.0f);
    ASSERT_EQ(img.width, size.x);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);

    // The sky: the camera's background colour at the top corners.
    EXPECT_TRUE(Near(img.AtScreen(4, size.y - 4), cam->backgroundColor, 2));
    EXPECT_TRUE(Near(img.AtScreen(size.x - 4, size.y - 4), cam->backgroundColor, 2));

    // The ground: below the horizon and above the panel, off to the side of the humanoid.
    EXPECT_TRUE(Greenish(GroundSample(img)));

    // The four buttons, each its colour at its centre (panel 16 px in, 150 px high; buttons at
    // 20 %, 40 %, 60 %, 80 % of the panel's width, 12 px below its middle).
    const glm::vec4 colours[] = {{0.90f, 0.12f, 0.14f, 1},
                                 {0.12f, 0.40f, 0.95f, 1},
                                 {0.15f, 0.78f, 0.25f, 1},
                                 {1.00f, 0.42f, 0.78f, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int x = 16 + static_cast<int>((size.x - 32) * (0.2f + 0.2f * i));
        const int y = 16 + 75 - 12;
        EXPECT_TRUE(Near(img.AtScreen(x, y), colours[i], 3));
        EXPECT_FALSE(Near(img.AtScreen(x + 70, y), colours[i], 3)) << "button wider than its rect";
    }

    // The text line: white pixels near the top of the panel, around its middle.
    int white = 0;
    for (int y = 16 + 150 - 40; y < 16 + 150; ++y)
        for (int x = size.x / 2 - 200; x < size.x / 2 + 200; ++x) {
            const auto c = img.AtScreen(x, y);
            white += c.x > 220 && c.y > 220 && c.z > 220;
        }
    EXPECT_GT(white, 100);

    // The humanoid: its hips, chest and head are drawn (neither sky nor ground there).
    for (const char* joint : {"Root_M", "Chest_M", "FaceBall"}) {
        SCOPED_TRACE(joint);
        GameObject go = GameObject::Find(joint);
        ASSERT_TRUE(go);
        const Vec3 p = cam->WorldToScreenPoint(go.transform().position());
        const auto c = img.AtScreen(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_FALSE(Near(c, cam->backgroundColor, 20));
        EXPECT_FALSE(IsGround(img, c)) << "ground colour where the humanoid stands";
    }
}

TEST_F(SamplePictureTest, TheHumanoidWalksAndItsBallsGoWithIt) {
    const Image before = Run(1.0f);
    GameObject ankle = GameObject::Find("Ankle_L");
    ASSERT_TRUE(ankle);
    const Vec3 at = ankle.transform().position();
    const Image after = Run(0.25f);
    EXPECT_GT(glm::distance(at, ankle.transform().position()), 0.02f) << "the walk cycle moves the feet";
    // The ball on the ankle is drawn where the ankle now is, and the picture changed there.
    Camera* cam = Camera::main();
    const Vec3 p = cam->WorldToScreenPoint(ankle.transform().position());
    const auto c = after.AtScreen(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_FALSE(IsGround(after, c));
    int changed = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            changed += before.At(x, y) != after.At(x, y);
    EXPECT_GT(changed, 200);
}

} // namespace
} // namespace engine

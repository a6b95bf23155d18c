// Pictures drawn by the real renderer (under Xvfb: Mesa's software GL) and checked pixel by pixel.
// Skipped when there is no display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/Window.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestWindow.h"

namespace engine {
namespace {

constexpr int kW = 320, kH = 240;

class RendererPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = testing_support::OpenTestWindow(kW, kH); }
    static void TearDownTestSuite() {
        shared.renderer.reset(); // before the window that holds its GL context
        shared.window.reset();
    }
    void SetUp() override {
        if (!shared)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        window = shared.window.get();
        renderer = shared.renderer.get();
        window->PumpEvents({});
        size = window->DrawableSize();
        list = RenderList{};
        list.skyColor = {0.2f, 0.4f, 0.8f, 1};
        // A flat sky, no fog and no ground pattern unless a test asks for them.
        list.environment.horizon = glm::vec3(list.skyColor);
        list.environment.fogStart = list.environment.fogEnd = 1e6f;
        list.environment.groundPattern = 0.0f;
        list.camera.position = {0, 1, -10};
        renderer->SetBallMode(BallMode::Impostor);
    }
    Image Draw() {
        renderer->Render(list, size);
        Image img = renderer->ReadBackBuffer();
        window->SwapBuffers();
        return img;
    }
    glm::ivec2 Px(glm::vec3 world) const {
        const glm::vec3 s = WorldToScreenPoint(list.camera, world, glm::vec2(size));
        return {static_cast<int>(s.x), static_cast<int>(s.y)};
    }
    static bool Near(glm::u8vec4 a, glm::u8vec4 b, int tol = 6) {
        return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
    }
    static bool Reddish(glm::u8vec4 c) { return c.x > 100 && c.x > 2 * c.y && c.x > 2 * c.z; }
    static bool Greenish(glm::u8vec4 c) { return c.y > 80 && c.y > 2 * c.x && c.y > 2 * c.z; }
    static bool Bluish(glm::u8vec4 c) { return c.z > 100 && c.z > 2 * c.x && c.z > 2 * c.y; }
    static int Count(const Image& img, bool (*pred)(glm::u8vec4)) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                n += pred(img.At(x, y));
        return n;
    }
    MeshInstance Box(glm::vec3 at, glm::vec3 scale, glm::vec4 color) const {
        MeshInstance m;
        m.mesh = Mesh::BuiltIn(MeshKind::Box);
        m.model = glm::scale(glm::translate(glm::mat4(1), at), scale);
        m.material.color = color;
        return m;
    }

    // One window for the whole suite; the fixture's pointers borrow it for a test.
    static testing_support::TestWindow shared;
    Window* window = nullptr;
    Renderer* renderer = nullptr;
    glm::ivec2 size{0};
    RenderList list;
};
testing_support::TestWindow RendererPictureTest::shared;

TEST_F(RendererPictureTest, SkyGroundAndABallAtTheirPlaces) {
    MeshInstance ground;
    ground.mesh = Mesh::BuiltIn(MeshKind::Plane);
    ground.model = glm::scale(glm::mat4(1), glm::vec3(10));
    ground.material.color = {0.1f, 0.6f, 0.1f, 1};
    list.meshes.push_back(ground);
    list.balls.push_back({{0, 1, 0}, 1.0f, {0.9f, 0.1f, 0.1f, 1}});
    const Image img = Draw();
    ASSERT_EQ(img.width, size.x);
    EXPECT_TRUE(Near(img.AtScreen(5, size.y - 5), {51, 102, 204, 255})) << "sky at the top";
    EXPECT_TRUE(Greenish(img.AtScreen(size.x / 2, 5))) << "ground at the bottom";
    const glm::ivec2 c = Px({0, 1, 0});
    EXPECT_TRUE(Reddish(img.AtScreen(c.x, c.y))) << "ball at its centre";
    // Lit from above: the ball's top is brighter than its bottom.
    const glm::ivec2 top = Px({0, 1.8f, -0.3f}), bottom = Px({0, 0.2f, -0.3f});
    EXPECT_GT(img.AtScreen(top.x, top.y).x, img.AtScreen(bottom.x, bottom.y).x + 20);
    // The disc has the projected radius of the sphere (about +-2 pixels).
    int width = 0;
    for (int x = 0; x < size.x; ++x)
        width += Reddish(img.AtScreen(x, c.y));
    const float expected = 2.0f * (Px({1, 1, 0}).x - c.x);
    EXPECT_NEAR(width, expected, 4.0f);
}

TEST_F(RendererPictureTest, ImpostorsAndTheBallMeshCoverTheSamePixels) {
    for (int i = 0; i < 12; ++i)
        list.balls.push_back(
            {{-4.0f + i * 0.7f, 0.5f + (i % 3), i * 0.5f}, 0.3f + 0.05f * i, {0.9f, 0.1f, 0.1f, 1}});
    const int impostor = Count(Draw(), Reddish);
    renderer->SetBallMode(BallMode::InstancedMesh);
    const int mesh = Count(Draw(), Reddish);
    ASSERT_GT(impostor, 1000);
    // The 80-triangle mesh is a little smaller than the true sphere the impostor draws.
    EXPECT_GT(impostor, mesh);
    EXPECT_LT(impostor, mesh * 1.2);
}

TEST_F(RendererPictureTest, TheImpostorListDrawsWhatTheInstancedImpostorsDraw) {
    // Balls of every colour, overlapping each other and crossing a wall; then a crowd larger than
    // any list drawn before (the list's indices grow), then the few again.
    list.meshes.push_back(Box({0, 1, 0}, {6, 6, 0.1f}, {0.1f, 0.7f, 0.1f, 1}));
    const glm::vec4 colours[] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.2f, 0.9f, 1}, {0.9f, 0.9f, 0.2f, 0.8f}};
    RenderList few = list, crowd = list;
    for (int i = 0; i < 12; ++i)
        few.balls.push_back({{-4.0f + i * 0.6f, 0.5f + (i % 3) * 0.8f, (i % 4) * 0.4f - 0.6f},
                             0.5f + 0.04f * i,
                             colours[i % 3]});
    for (int i = 0; i < 3000; ++i)
        crowd.balls.push_back(
            {{(i % 60) * 0.2f - 6, (i / 60) * 0.2f - 4, -1.0f + (i % 7) * 0.1f}, 0.12f, colours[i % 3]});
    for (const RenderList* frame : {&few, &crowd, &few}) {
        list = *frame;
        renderer->SetBallMode(BallMode::Impostor);
        const Image instanced = Draw();
        renderer->SetBallMode(BallMode::ImpostorList);
        const Image listed = Draw();
        EXPECT_EQ(renderer->Stats().balls, static_cast<int>(frame->balls.size()));
        int differ = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                differ += !Near(listed.AtScreen(x, y), instanced.AtScreen(x, y), 2);
        EXPECT_LE(differ, 10) << frame->balls.size() << " balls";
    }
    renderer->SetBallMode(BallMode::Impostor);
}

// Balls of one size that do not pass into each other (nor into the walls) look the same drawn flat
// at their nearest point's depth as with their depth worked out per pixel, whatever order the list
// has them in, hidden behind each other and behind a wall; a crowd larger than any drawn before
// loses no ball to the reordering.
TEST_F(RendererPictureTest, FlatImpostorsOfOneSizeApartDrawWhatTheImpostorsDraw) {
    const glm::vec4 colours[] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.2f, 0.9f, 1}, {0.9f, 0.9f, 0.2f, 0.8f}};
    // Rows of balls one behind the other, each row a little to the side: all overlap on the
    // screen, the nearer covering the farther.
    std::vector<BallInstance> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(
            {{-4.0f + (i % 8) * 1.05f + (i / 8) * 0.2f, 0.4f + (i / 8) * 0.35f, -2.0f + (i / 8) * 1.3f},
             0.5f,
             colours[i % 3]});
    std::vector<BallInstance> farFirst(rows.rbegin(), rows.rend());
    std::vector<BallInstance> crowd;
    for (int i = 0; i < 6000; ++i)
        crowd.push_back(
            {{(i % 80) * 0.15f - 6, (i / 80) * 0.1f - 3, -1.0f + (i % 7) * 0.3f}, 0.07f, colours[i % 3]});
    struct Case {
        const char* name;
        const std::vector<BallInstance>* balls;
        bool wall; // a wall between some of the balls and the eye, apart from all of them
    };
    const Case cases[] = {
        {"near first", &rows, false},
        {"far first", &farFirst, false},
        {"behind a wall", &farFirst, true},
        {"a crowd", &crowd, false},
    };
    for (const Case& c : cases) {
        list.meshes.clear();
        if (c.wall)
            list.meshes.push_back(Box({2.5f, 1, -0.05f}, {3, 6, 0.1f}, {0.1f, 0.7f, 0.1f, 1}));
        list.balls = *c.balls;
        renderer->SetBallMode(BallMode::Impostor);
        const Image exact = Draw();
        renderer->SetBallMode(BallMode::FlatImpostorList);
        const Image flat = Draw();
        EXPECT_EQ(renderer->Stats().balls, static_cast<int>(c.balls->size())) << c.name;
        int differ = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                differ += !Near(flat.AtScreen(x, y), exact.AtScreen(x, y), 12);
        EXPECT_LE(differ, size.x * size.y / 400) << c.name;
    }
    // A ball whose nearest point lies before the near plane still shows (on the plane).
    list.meshes.clear();
    list.balls = {{list.camera.position + glm::vec3(0, 0, 0.6f), 0.45f, {0.9f, 0.1f, 0.1f, 1}}};
    const Image close = Draw();
    EXPECT_TRUE(Reddish(close.AtScreen(size.x / 2, size.y / 2)));
    renderer->SetBallMode(BallMode::Impostor);
}

TEST_F(RendererPictureTest, ImpostorDepthMeetsMeshDepth) {
    // A wall crossing a ball: the half in front of the wall shows, the rest is hidden; a ball
    // fully behind the wall does not show at all.
    list.meshes.push_back(Box({0, 1, 0}, {6, 6, 0.1f}, {0.1f, 0.7f, 0.1f, 1}));
    list.balls.push_back({{-1.5f, 1, 0}, 1.0f, {0.9f, 0.1f, 0.1f, 1}});
    list.balls.push_back({{1.5f, 1, 2}, 1.0f, {0.9f, 0.1f, 0.1f, 1}});
    const Image img = Draw();
    const glm::ivec2 front = Px({-1.5f, 1, -1}), behind = Px({1.5f, 1, 1});
    EXPECT_TRUE(Reddish(img.AtScreen(front.x, front.y)));
    EXPECT_TRUE(Greenish(img.AtScreen(behind.x, behind.y)));
    // At the crossing ring (radius 1 around the centre) the wall wins outside, the ball inside.
    const glm::ivec2 inner = Px({-1.5f + 0.6f, 1, 0});
    EXPECT_TRUE(Reddish(img.AtScreen(inner.x, inner.y)));
}

TEST_F(RendererPictureTest, ManyBallsAndMeshesCostAFewDrawCalls) {
    for (int i = 0; i < 3000; ++i)
        list.balls.push_back({{(i % 60) * 0.2f - 6, (i / 60) * 0.2f - 4, 5}, 0.08f, {0.9f, 0.1f, 0.1f, 1}});
    for (int i = 0; i < 40; ++i)
        list.meshes.push_back(Box({i * 0.3f - 6, -3, 0}, glm::vec3(0.2f), {0.1f, 0.1f, 0.9f, 1}));
    for (int i = 0; i < 10; ++i) {
        MeshInstance q;
        q.mesh = Mesh::BuiltIn(MeshKind::Quad);
        q.model = glm::translate(glm::mat4(1), glm::vec3(i * 0.3f - 6, 3, 0));
        list.meshes.push_back(q);
    }
    list.ui.push_back(UiRect{{10, 10}, {40, 20}, {1, 1, 0, 1}});
    list.ui.push_back(UiText{{10, 50}, 20, {1, 1, 1, 1}, "Draw calls"});
    list.ui.push_back(UiRect{{60, 10}, {40, 20}, {1, 0, 1, 1}});
    Draw();
    const FrameStats& s = renderer->Stats();
    EXPECT_EQ(s.balls, 3000);
    EXPECT_EQ(s.meshInstances, 50);
    // The sky, boxes, quads, the shadows of the balls near the ground, the balls, and one batch
    // for the rects and text.
    EXPECT_EQ(s.drawCalls, 6);
}

TEST_F(RendererPictureTest, HeadBallShowsItsFaceOnTheFrontAndItsColourBehind) {
    // A sphere facing the camera (its +Z towards -Z of the world) with a solid blue "face".
    auto face = std::make_shared<Texture>(Image(8, 8, {0, 0, 255, 255}), "face");
    MeshInstance head;
    head.mesh = Mesh::BuiltIn(MeshKind::Sphere);
    head.model = glm::rotate(glm::scale(glm::translate(glm::mat4(1), glm::vec3(-1.5f, 1, 0)), glm::vec3(2)),
                             glm::radians(180.0f), glm::vec3(0, 1, 0));
    head.material.color = {0.9f, 0.1f, 0.1f, 1};
    head.face = SurfaceMaterial{{1, 1, 1, 1}, face};
    list.meshes.push_back(head);
    // The same head turned away shows only its colour.
    head.model = glm::scale(glm::translate(glm::mat4(1), glm::vec3(1.5f, 1, 0)), glm::vec3(2));
    list.meshes.push_back(head);
    const Image img = Draw();
    const glm::ivec2 a = Px({-1.5f, 1, -1}), b = Px({1.5f, 1, -1});
    EXPECT_TRUE(Bluish(img.AtScreen(a.x, a.y)));
    EXPECT_TRUE(Reddish(img.AtScreen(b.x, b.y)));
    // The face is a cap: near the silhouette of the facing head the colour shows again.
    const glm::ivec2 rim = Px({-1.5f + 0.97f, 1, -0.1f});
    EXPECT_TRUE(Reddish(img.AtScreen(rim.x, rim.y)));
}

// The scene drawn at a lower resolution is stretched over the whole frame: the same picture, its
// edges softer; the UI over it stays sharp to the pixel.
TEST_F(RendererPictureTest, ASceneAtHalfResolutionFillsTheFrameAndTheUiStaysSharp) {
    MeshInstance ground;
    ground.mesh = Mesh::BuiltIn(MeshKind::Plane);
    ground.model = glm::scale(glm::mat4(1), glm::vec3(10));
    ground.material.color = {0.1f, 0.6f, 0.1f, 1};
    list.meshes.push_back(ground);
    list.balls.push_back({{0, 1, 0}, 1.0f, {0.9f, 0.1f, 0.1f, 1}});
    list.ui.push_back(UiRect{{31, 17}, {50, 30}, {1, 1, 1, 1}});
    const Image full = Draw();
    const RenderList scene = list;
    list = RenderList{};
    list.skyColor = {0, 0, 0, 1};
    list.environment.horizon = glm::vec3(0);
    Draw(); // both buffers black: a scene that never reached the frame shows
    Draw();
    list = scene;
    renderer->SetSceneScale(0.5f);
    const Image half = Draw();
    renderer->SetSceneScale(1.0f);
    ASSERT_EQ(half.width, full.width);
    ASSERT_EQ(half.height, full.height);
    const glm::ivec2 c = Px({0, 1, 0});
    EXPECT_TRUE(Reddish(half.AtScreen(c.x, c.y))) << "the ball where it is at full resolution";
    EXPECT_TRUE(Near(half.AtScreen(size.x - 3, size.y - 3), {51, 102, 204, 255})) << "sky to the far corner";
    EXPECT_TRUE(Greenish(half.AtScreen(size.x - 3, 3))) << "ground to the far corner";
    int differ = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            differ += !Near(half.AtScreen(x, y), full.AtScreen(x, y), 40);
    EXPECT_LT(differ, size.x * size.y / 50) << "only edges differ";
    // The rect's edges are hard: white on its first row and column, the scene on the next outside.
    EXPECT_TRUE(Near(half.AtScreen(31, 17), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(Near(half.AtScreen(80, 46), {255, 255, 255, 255}, 1));
    EXPECT_FALSE(Near(half.AtScreen(30, 17), {255, 255, 255, 255}, 30));
    EXPECT_FALSE(Near(half.AtScreen(81, 46), {255, 255, 255, 255}, 30));
}

// The stretched half-resolution scene reaches the frame's outermost pixels, and its smoothing
// reads past the picture's border as the border itself: each edge row and column looks like the one
// just inside it, also where a ball and the horizon cross the border.
TEST_F(RendererPictureTest, AHalfResolutionSceneReachesTheFramesEdgesUnchanged) {
    MeshInstance ground;
    ground.mesh = Mesh::BuiltIn(MeshKind::Plane);
    ground.model = glm::scale(glm::mat4(1), glm::vec3(200));
    ground.material.color = {0.1f, 0.6f, 0.1f, 1};
    list.meshes.push_back(ground);
    // Balls centred on the frame's top-left corner and on its right edge, 8 m ahead.
    const auto onScreen = [&](glm::vec2 pixel) {
        return ScreenPointToRay(list.camera, pixel, glm::vec2(size)).GetPoint(8.0f);
    };
    list.balls.push_back({onScreen({0.0f, static_cast<float>(size.y)}), 1.2f, {0.9f, 0.1f, 0.1f, 1}});
    list.balls.push_back(
        {onScreen({static_cast<float>(size.x), size.y * 0.4f}), 0.8f, {0.9f, 0.8f, 0.1f, 1}});
    renderer->SetSceneScale(0.5f);
    const Image img = Draw();
    renderer->SetSceneScale(1.0f);
    struct Edge {
        const char* name;
        glm::ivec2 first, step, inward; // the edge's first pixel, along it, towards the inside
        int length;
    };
    const Edge edges[] = {
        {"left", {0, 0}, {0, 1}, {1, 0}, size.y},
        {"right", {size.x - 1, 0}, {0, 1}, {-1, 0}, size.y},
        {"bottom", {0, 0}, {1, 0}, {0, 1}, size.x},
        {"top", {0, size.y - 1}, {1, 0}, {0, -1}, size.x},
    };
    int balls = 0; // edge pixels neither sky nor ground
    for (const Edge& e : edges) {
        int differ = 0;
        for (int i = 0; i < e.length; ++i) {
            const glm::ivec2 p = e.first + e.step * i;
            const glm::ivec2 in = p + e.inward;
            differ += !Near(img.AtScreen(p.x, p.y), img.AtScreen(in.x, in.y), 24);
            balls += !Bluish(img.AtScreen(p.x, p.y)) && !Greenish(img.AtScreen(p.x, p.y));
        }
        EXPECT_LE(differ, 2) << e.name << " edge";
    }
    EXPECT_GT(balls, 40) << "the balls cross the frame's edges";
}

TEST_F(RendererPictureTest, HeldFramesAreShownOneFrameLateInTheirOrderAndEachAsDrawnAtOnce) {
    // Three frames that differ in the scene and in the UI, drawn at half resolution.
    renderer->SetSceneScale(0.5f);
    std::vector<RenderList> frames;
    const glm::vec4 colours[] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.1f, 1}, {0.1f, 0.1f, 0.9f, 1}};
    for (int i = 0; i < 3; ++i) {
        RenderList f = list;
        f.balls.push_back({{-2.0f + 2.0f * i, 1, 0}, 0.8f, colours[i]});
        f.ui.push_back(UiRect{{20.0f + 40.0f * i, 20}, {30, 30}, {1, 1, 1, 1}});
        frames.push_back(f);
    }
    std::vector<Image> atOnce;
    for (const RenderList& f : frames) {
        list = f;
        atOnce.push_back(Draw());
    }
    ASSERT_NE(atOnce[0].rgba, atOnce[1].rgba);

    std::vector<Image> shown;
    renderer->SetPipeline([&] {
        shown.push_back(renderer->ReadBackBuffer());
        window->SwapBuffers();
    });
    EXPECT_FALSE(renderer->FinishHeld()) << "nothing held yet";
    renderer->Render(frames[0], size);
    EXPECT_TRUE(renderer->Held());
    EXPECT_TRUE(shown.empty()) << "a frame is not shown before the next one is drawn";
    renderer->Render(frames[1], size);
    renderer->Prepare(); // the held frame's smoothing started early changes nothing in its picture
    renderer->Render(frames[2], size);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rgba, atOnce[0].rgba);
    EXPECT_EQ(shown[1].rgba, atOnce[1].rgba);
    ASSERT_TRUE(renderer->FinishHeld()) << "the last frame is finished on request";
    EXPECT_FALSE(renderer->Held());
    EXPECT_EQ(renderer->ReadBackBuffer().rgba, atOnce[2].rgba);
    window->SwapBuffers();
    EXPECT_EQ(shown.size(), 2u) << "finishing on request leaves the presenting to the caller";

    // Turned off with a frame held, that frame is finished into the framebuffer.
    renderer->Render(frames[0], size);
    renderer->SetPipeline(nullptr);
    EXPECT_FALSE(renderer->Held());
    EXPECT_EQ(renderer->ReadBackBuffer().rgba, atOnce[0].rgba);
    window->SwapBuffers();
    renderer->SetSceneScale(1.0f);
}

TEST_F(RendererPictureTest, AHeldSceneIsDrawnOnceAndItsLaterFramesRedrawOnlyParticlesAndUi) {
    renderer->SetSceneScale(0.5f);
    MeshInstance ground;
    ground.mesh = Mesh::BuiltIn(MeshKind::Plane);
    ground.model = glm::scale(glm::mat4(1), glm::vec3(10));
    ground.material.color = {0.1f, 0.6f, 0.1f, 1};
    list.meshes.push_back(ground);
    auto frame = [&](float ballX, float confettiX, float rectX) {
        RenderList f = list;
        f.balls.push_back({{ballX, 1, 0}, 0.8f, {0.9f, 0.1f, 0.1f, 1}});
        ParticleInstance confetti;
        confetti.position = {confettiX, 1.5f, -3.0f}; // in front of the ball, over it at times
        confetti.size = 0.4f;
        confetti.color = {0.1f, 0.2f, 0.95f, 1};
        confetti.shape = 2.0f;
        f.particles.push_back(confetti);
        f.ui.push_back(UiRect{{rectX, 20}, {30, 30}, {1, 1, 1, 1}});
        return f;
    };
    auto drawn = [&](const RenderList& f, bool held) {
        renderer->Render(f, size, held);
        Image img = renderer->ReadBackBuffer();
        window->SwapBuffers();
        return img;
    };
    // A picture drawn whole from `balls`' scene with `over`'s particles and UI.
    auto whole = [&](const RenderList& balls, const RenderList& over) {
        RenderList f = balls;
        f.particles = over.particles;
        f.ui = over.ui;
        return drawn(f, false);
    };

    // Each picture is drawn in its own statement: a frame drawn whole ends the holding.
    const RenderList first = frame(-1.5f, -1.0f, 20);
    const Image opened = drawn(first, true);
    EXPECT_EQ(opened.rgba, whole(first, first).rgba) << "the first held frame is drawn whole";
    drawn(first, true);
    const RenderList swayed = frame(1.5f, 0.5f, 60); // the ball swayed, the confetti fell on
    const Image later = drawn(swayed, true);
    EXPECT_EQ(later.rgba, whole(first, swayed).rgba) << "the scene as held, the particles and UI as now";
    ASSERT_NE(later.rgba, whole(swayed, swayed).rgba) << "the test must tell the two scenes apart";

    struct Case {
        const char* what;
        std::function<void(RenderList&)> change;
    };
    const Case cases[] = {
        {"the camera moved", [](RenderList& f) { f.camera.position.x += 0.5f; }},
        {"the light changed", [](RenderList& f) { f.light.intensity *= 0.5f; }},
        {"a ball came",
         [](RenderList& f) {
             f.balls.push_back({{0, 3, 0}, 0.5f, {0.9f, 0.9f, 0.1f, 1}});
         }},
        {"a mesh went", [](RenderList& f) { f.meshes.clear(); }},
    };
    for (const Case& c : cases) {
        drawn(first, true); // held as `first`
        RenderList changed = swayed;
        c.change(changed);
        const Image shown = drawn(changed, true);
        EXPECT_EQ(shown.rgba, whole(changed, changed).rgba) << c.what << ": drawn whole";
    }
    drawn(first, true);
    drawn(swayed, false); // in play again
    const Image again = drawn(swayed, true);
    EXPECT_EQ(again.rgba, whole(swayed, swayed).rgba)
        << "a screen held after play holds the scene it opened on, not the one held before";
    renderer->SetSceneScale(1.0f);
}

TEST_F(RendererPictureTest, TextAndRectsLandWhereTheScreenSaysFromTheBottomLeft) {
    auto font = Font::Default();
    ASSERT_TRUE(font);
    list.ui.push_back(UiRect{{0, 0}, {50, 30}, {1, 0, 0, 1}});
    const std::string label = "WWW";
    const float px = 40;
    list.ui.push_back(UiText{{100, 100}, px, {1, 1, 1, 1}, label});
    auto tex = std::make_shared<Texture>(Image(2, 2, {0, 255, 0, 255}));
    list.ui.push_back(UiRect{{size.x - 40.0f, size.y - 40.0f}, {40, 40}, {1, 1, 1, 1}, tex});
    const Image img = Draw();
    EXPECT_TRUE(Reddish(img.AtScreen(5, 5)));
    EXPECT_FALSE(Reddish(img.AtScreen(5, 35)));
    EXPECT_TRUE(Greenish(img.AtScreen(size.x - 10, size.y - 10)));
    // White text pixels lie between the pen and the measured width, above the baseline.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const auto c = img.AtScreen(x, y);
            if (c.x > 200 && c.y > 200 && c.z > 200) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_NEAR(minX, 100, 3);
    EXPECT_NEAR(maxX, 100 + font->MeasureText(label, px), 4);
    EXPECT_NEAR(minY, 100, 2);
}

TEST_F(RendererPictureTest, APngTextureIsDecodedForItsUploadAndDrawnAfterItsPixelsAreGone) {
    const std::string path = (std::filesystem::temp_directory_path() / "prismgun_upload_test.png").string();
    ASSERT_TRUE(SavePngFile(Image(4, 4, {0, 255, 0, 255}), path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    const TextureRef tex = Texture::FromPngBytes(png, "Green");
    ASSERT_TRUE(tex);
    EXPECT_FALSE(tex->PixelsInMemory());
    list.ui.push_back(UiRect{{0, 0}, {40, 40}, {1, 1, 1, 1}, tex});
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Image img = Draw();
        EXPECT_TRUE(Greenish(img.AtScreen(20, 20)));
        EXPECT_FALSE(tex->PixelsInMemory()) << "the GPU copy is enough";
    }
}

TEST_F(RendererPictureTest, ScreenshotIsTheRightWayUp) {
    list.ui.push_back(UiRect{{0, size.y - 20.0f}, {20, 20}, {1, 0, 0, 1}}); // top-left corner
    renderer->Render(list, size);
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_shot.png")).string();
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    window->SwapBuffers();
    const auto shot = LoadPngFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, size.x);
    EXPECT_EQ(shot->height, size.y);
    EXPECT_TRUE(Reddish(shot->At(2, 2))); // first row of the file = top of the screen
    EXPECT_FALSE(Reddish(shot->At(2, shot->height - 3)));
    EXPECT_EQ(shot->At(2, 2).w, 255);
}

// The look of the world: a sky that pales towards the horizon, ground that fades into it with
// distance, a faint ground pattern, contact shadows, and the game's four ball colours kept apart.
class WorldLookTest : public RendererPictureTest {
protected:
    void SetUp() override {
        RendererPictureTest::SetUp();
        if (IsSkipped())
            return;
        list.skyColor = {0.53f, 0.72f, 0.90f, 1}; // the game's sky and ground
        list.environment = Environment{};
        list.environment.horizon = glm::mix(glm::vec3(list.skyColor), glm::vec3(1.0f), 0.5f);
        MeshInstance ground;
        ground.mesh = Mesh::BuiltIn(MeshKind::Plane);
        ground.model = glm::scale(glm::translate(glm::mat4(1), glm::vec3(0, 0, 200)), glm::vec3(800, 1, 800));
        ground.material.color = groundColor;
        list.meshes.push_back(ground);
    }
    static float Distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }
    static glm::vec3 Rgb(glm::u8vec4 c) { return glm::vec3(c.x, c.y, c.z); }
    /// The mean colour of the pixels within `radius` pixels of `centre`.
    static glm::vec3 MeanAround(const Image& img, glm::ivec2 centre, int radius) {
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = centre.y - radius; y <= centre.y + radius; ++y)
            for (int x = centre.x - radius; x <= centre.x + radius; ++x)
                if ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) <= radius * radius) {
                    sum += Rgb(img.AtScreen(x, y));
                    ++n;
                }
        return sum / static_cast<float>(std::max(n, 1));
    }
    const glm::vec4 groundColor{0.42f, 0.53f, 0.27f, 1};
};

TEST_F(WorldLookTest, TheSkyPalesTowardsTheHorizonAndFarGroundFadesIntoIt) {
    list.environment.groundPattern = 0.0f;
    const Image img = Draw();
    const glm::vec3 zenith = glm::vec3(list.skyColor) * 255.0f;
    const glm::vec3 horizon = list.environment.horizon * 255.0f;
    const glm::ivec2 horizonPx = Px({0, 1, 2000}); // eye height, far ahead
    const glm::vec3 top = Rgb(img.AtScreen(size.x / 2, size.y - 3));
    const glm::vec3 justAbove = Rgb(img.AtScreen(size.x / 2, horizonPx.y + 3));
    const glm::vec3 farGround = Rgb(img.AtScreen(size.x / 2, horizonPx.y - 1)); // some 200 m off
    const glm::vec3 nearGround = Rgb(img.AtScreen(size.x / 2, 3));              // some 2 m off
    EXPECT_LT(Distance(top, zenith), 6.0f) << "overhead: the sky's own colour";
    EXPECT_LT(Distance(justAbove, horizon), Distance(justAbove, zenith)) << "pale at the horizon";
    EXPECT_LT(Distance(farGround, horizon), 25.0f) << "far ground lost in the haze";
    EXPECT_GT(nearGround.y, nearGround.x + 20) << "near ground in its own green";
    EXPECT_GT(nearGround.y, nearGround.z + 20);
    EXPECT_GT(Distance(nearGround, horizon), 100.0f);
}

TEST_F(WorldLookTest, TheGroundShowsAFaintPatternThatTheFlatSettingTurnsOff) {
    // Along a row of near ground: the pattern varies it a little, the flat ground not at all.
    auto spread = [&](float pattern) {
        list.environment.groundPattern = pattern;
        const Image img = Draw();
        const int row = Px({0, 0, -4}).y;
        float lo = 1e9f, hi = -1e9f;
        for (int x = 0; x < size.x; ++x) {
            const float g = img.AtScreen(x, row).y;
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
        return hi - lo;
    };
    const float flat = spread(0.0f);
    const float patterned = spread(1.0f);
    EXPECT_LE(flat, 3.0f);
    EXPECT_GE(patterned, 6.0f) << "the tiles and patches show";
    EXPECT_LE(patterned, 50.0f) << "but faintly";
}

TEST_F(WorldLookTest, BallsOnTheGroundCastContactShadowsAndBallsHighUpDoNot) {
    list.environment.groundPattern = 0.0f;
    const Image bare = Draw();
    list.balls.push_back({{-1.5f, 0.3f, -5}, 0.3f, {0.9f, 0.1f, 0.1f, 1}}); // resting on the ground
    list.balls.push_back({{1.5f, 3.0f, -5}, 0.3f, {0.9f, 0.1f, 0.1f, 1}});  // far above it
    const Image img = Draw();
    EXPECT_GT(renderer->Stats().shadows, 0);
    // Just beside the resting ball the ground is darker than without it, and still ground.
    const glm::ivec2 side = Px({-1.5f - 0.36f, 0, -5});
    const glm::u8vec4 shaded = img.AtScreen(side.x, side.y), lit = bare.AtScreen(side.x, side.y);
    EXPECT_GT(shaded.y, shaded.x) << "ground, not the ball";
    EXPECT_LT(shaded.y, lit.y - 8);
    // Under the high ball the ground is as it was.
    const glm::ivec2 under = Px({1.5f, 0, -5});
    EXPECT_LE(std::abs(img.AtScreen(under.x, under.y).y - bare.AtScreen(under.x, under.y).y), 3);
}

TEST_F(WorldLookTest, TheFourBallColoursStayApartUnderTheLightAndFromGroundAndSky) {
    // The balls' template colours (red, blue, green, pink), seen as a player sees them: one row
    // standing on the ground.
    const glm::vec4 colours[] = {
        {0.9f, 0.12f, 0.14f, 1}, {0.12f, 0.4f, 0.95f, 1}, {0.15f, 0.78f, 0.25f, 1}, {1.0f, 0.42f, 0.78f, 1}};
    list.camera.position = {0, 1.0f, -10};
    for (int i = 0; i < 4; ++i)
        list.balls.push_back({{-2.25f + 1.5f * i, 0.6f, -4}, 0.6f, colours[i]});
    const Image img = Draw();
    std::vector<glm::vec3> seen;
    for (int i = 0; i < 4; ++i) {
        const glm::ivec2 c = Px({-2.25f + 1.5f * i, 0.6f, -4.6f});
        const int r = (Px({-2.25f + 1.5f * i + 0.4f, 0.6f, -4.6f}).x - c.x);
        seen.push_back(MeanAround(img, c, r));
    }
    // The ground's patches of light and shade: its mean near the bottom edge.
    const glm::vec3 ground = MeanAround(img, {size.x / 2, 14}, 12);
    const glm::vec3 sky = Rgb(img.AtScreen(size.x / 2, size.y - 3));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each keeps its hue: its strongest channel stays the strongest.
        const glm::vec4 c = colours[i];
        const int want = c.x >= c.y && c.x >= c.z ? 0 : (c.y >= c.z ? 1 : 2);
        const int got =
            seen[i].x >= seen[i].y && seen[i].x >= seen[i].z ? 0 : (seen[i].y >= seen[i].z ? 1 : 2);
        EXPECT_EQ(got, want);
        EXPECT_GT(Distance(seen[i], ground), 60.0f) << "apart from the ground";
        EXPECT_GT(Distance(seen[i], sky), 60.0f) << "apart from the sky";
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GT(Distance(seen[i], seen[j]), 60.0f) << "apart from colour " << j;
    }
}

// Vertex thrift (a played window on a CPU rasterizer) draws the blob shadows from a plain list
// and far spheres with a coarser mesh: the shadows land exactly where the instanced ones do, a
// crowd of them larger than any ball list drawn before included; a far sphere differs from the
// round one by a few edge pixels at most; a near sphere keeps its full detail.
TEST_F(WorldLookTest, VertexThriftDrawsWhatTheFullDetailDraws) {
    const auto sphere = [](glm::vec3 at, float diameter, glm::vec4 color) {
        MeshInstance m;
        m.mesh = Mesh::BuiltIn(MeshKind::Sphere);
        m.model = glm::scale(glm::translate(glm::mat4(1), at), glm::vec3(diameter));
        m.material.color = color;
        return m;
    };
    const RenderList base = list;
    RenderList resting = base, crowd = base, spheres = base, nearSphere = base;
    for (int i = 0; i < 8; ++i)
        resting.balls.push_back({{-3.0f + i * 0.8f, 0.3f, -5.0f + (i % 3)}, 0.3f, {0.9f, 0.1f, 0.1f, 1}});
    for (int i = 0; i < 5000; ++i)
        crowd.shadows.push_back({{(i % 100) * 0.1f - 5, -6.0f + (i / 100) * 0.2f}, 0.15f, 0.4f});
    for (int i = 0; i < 30; ++i)
        spheres.meshes.push_back(
            sphere({-12.0f + (i % 10) * 2.6f, 1.0f + (i / 10) * 1.5f, 30.0f + (i % 4) * 6.0f}, 0.6f,
                   {0.9f, 0.1f, 0.1f, 1}));
    nearSphere.meshes.push_back(sphere({0.5f, 1.0f, -6.0f}, 3.0f, {0.9f, 0.1f, 0.1f, 1}));
    struct Case {
        const char* name;
        const RenderList* frame;
        int tolerance;    // per channel
        int differAtMost; // pixels
        bool coarse;      // drawn with the coarse sphere: a few edge pixels differ
    };
    const Case cases[] = {
        {"resting balls' shadows", &resting, 2, 0},  {"a crowd of shadows", &crowd, 2, 0},
        {"the resting balls again", &resting, 2, 0}, {"far spheres", &spheres, 12, 30},
        {"a near sphere", &nearSphere, 2, 0},
    };
    for (const Case& c : cases) {
        list = *c.frame;
        renderer->SetVertexThrift(false);
        const Image full = Draw();
        renderer->SetVertexThrift(true);
        const Image thrifty = Draw();
        renderer->SetVertexThrift(false);
        int differ = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                differ += !Near(thrifty.AtScreen(x, y), full.AtScreen(x, y), c.tolerance);
        EXPECT_LE(differ, c.differAtMost) << c.name;
        if (c.coarse) {
            EXPECT_GT(differ, 0) << c.name;
        }
        const int reddish = Count(full, Reddish);
        if (c.frame == &crowd) {
            EXPECT_EQ(renderer->Stats().shadows, 5000);
        } else {
            EXPECT_GT(reddish, 60) << c.name << ": the spheres or balls show";
        }
        EXPECT_NEAR(Count(thrifty, Reddish), reddish, reddish / 20) << c.name;
    }
    // Flat impostors in a half-size scene, as a played window draws them: balls a few pixels
    // across go as points of the quads' size, larger ones stay quads, each covering what it did.
    renderer->SetBallMode(BallMode::FlatImpostorList);
    renderer->SetSceneScale(0.5f);
    RenderList farBalls = base, nearBalls = base;
    for (int i = 0; i < 600; ++i)
        farBalls.balls.push_back({{-6.0f + (i % 30) * 0.4f, 0.3f + (i / 30) * 0.3f, 8.0f + (i % 3)},
                                  0.12f,
                                  {0.9f, 0.1f, 0.1f, 1}});
    for (int i = 0; i < 6; ++i)
        nearBalls.balls.push_back({{-3.0f + i * 1.2f, 1.0f, -4.0f}, 0.5f, {0.9f, 0.1f, 0.1f, 1}});
    for (const RenderList* frame : {&farBalls, &nearBalls}) {
        list = *frame;
        renderer->SetVertexThrift(false);
        const Image full = Draw();
        renderer->SetVertexThrift(true);
        const Image thrifty = Draw();
        renderer->SetVertexThrift(false);
        EXPECT_EQ(renderer->Stats().balls, static_cast<int>(frame->balls.size()));
        int differ = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                differ += !Near(thrifty.AtScreen(x, y), full.AtScreen(x, y), 24);
        const int reddish = Count(full, Reddish);
        EXPECT_GT(reddish, 300) << frame->balls.size() << " balls";
        // A point's pixels are those whose centres fall in its square, a triangle's by its own
        // rule: at a pixel or two across some edge pixels go either way.
        EXPECT_LE(differ, frame == &nearBalls ? 0 : reddish / 4) << frame->balls.size() << " balls";
        EXPECT_NEAR(Count(thrifty, Reddish), reddish, reddish / 10) << frame->balls.size() << " balls";
    }
    renderer->SetSceneScale(1.0f);
    renderer->SetBallMode(BallMode::Impostor);
}

} // namespace
} // namespace engine

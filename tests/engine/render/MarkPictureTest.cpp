// The colour aid's shapes as the real renderer draws them (under Xvfb): one on the face of a ball,
// a row of stamps along a mesh (a cylinder, upright and slanted away from the eye), none below
// the size where a shape can be read. Skipped when there is no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/platform/Window.h"
#include "engine/render/CameraMath.h"
#include "engine/render/ColourMarks.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestWindow.h"

namespace engine {
namespace {

constexpr int kW = 320, kH = 240;

// Where a shape is and is not, in its unit disc (x right on a ball and along a mesh, y up on a
// ball and across a mesh).
struct Probe {
    glm::vec2 q;
    bool marked;
};
struct ShapeCase {
    MarkShape shape;
    glm::vec4 color;
    std::vector<Probe> probes;
};
const ShapeCase kShapes[] = {
    {MarkShape::Dot,
     {0.6f, 0.15f, 0.15f, 1.0f}, // dark: a light mark
     {{{0.0f, 0.0f}, true},
      {{0.3f, 0.0f}, true},
      {{0.0f, -0.3f}, true},
      {{0.0f, 0.72f}, false},
      {{0.72f, 0.0f}, false}}},
    {MarkShape::Bar,
     {0.0f, 0.0f, 0.6f, 1.0f},
     {{{0.0f, 0.0f}, true},
      {{0.6f, 0.0f}, true},
      {{-0.6f, 0.1f}, true},
      {{0.0f, 0.55f}, false},
      {{0.0f, -0.55f}, false}}},
    {MarkShape::Ring,
     {0.2f, 0.9f, 0.0f, 1.0f}, // light: a dark mark
     {{{0.0f, 0.0f}, false},
      {{0.53f, 0.0f}, true},
      {{0.0f, -0.53f}, true},
      {{-0.38f, 0.38f}, true},
      {{0.0f, 0.88f}, false}}},
    {MarkShape::Cross,
     {1.0f, 0.7f, 0.9f, 1.0f},
     {{{0.0f, 0.0f}, true},
      {{0.0f, 0.55f}, true},
      {{-0.55f, 0.0f}, true},
      {{0.45f, 0.45f}, false},
      {{-0.45f, -0.45f}, false}}},
};

// A mark is far darker than the colour it is drawn on, or far paler (light marks are nearly
// white), whatever the light on that part.
bool LooksMarked(glm::u8vec4 pixel, glm::u8vec4 own) {
    auto valueAndSaturation = [](glm::u8vec4 p) {
        const glm::vec3 c = glm::vec3(p) / 255.0f;
        const float value = std::max({c.x, c.y, c.z});
        return glm::vec2(value, value > 0.0f ? (value - std::min({c.x, c.y, c.z})) / value : 0.0f);
    };
    const glm::vec2 p = valueAndSaturation(pixel), o = valueAndSaturation(own);
    return p.x < 0.3f * o.x || p.y < 0.5f * o.y;
}

class MarkPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = testing_support::OpenTestWindow(kW, kH); }
    static void TearDownTestSuite() {
        shared.renderer.reset(); // before the window that holds its GL context
        shared.window.reset();
    }
    void SetUp() override {
        if (!shared)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        shared.window->PumpEvents({});
        size = shared.window->DrawableSize();
        list = RenderList{};
        list.skyColor = {0.45f, 0.5f, 0.55f, 1};
        list.environment.horizon = glm::vec3(list.skyColor);
        list.environment.fogStart = list.environment.fogEnd = 1e6f;
        list.environment.groundPattern = 0.0f;
        list.environment.ballSpecular = 0.0f;
        list.camera.position = {0, 1, -10};
        // Light from behind the eye, so that the faces the tests look at are lit.
        list.light.direction = {0.2f, -0.3f, 1.0f};
        shared.renderer->SetBallMode(BallMode::Impostor);
    }
    Image Draw() {
        shared.renderer->Render(list, size);
        Image img = shared.renderer->ReadBackBuffer();
        shared.window->SwapBuffers();
        return img;
    }
    glm::vec2 Screen(glm::vec3 world) const {
        const glm::vec3 s = WorldToScreenPoint(list.camera, world, glm::vec2(size));
        return {s.x, s.y};
    }
    static glm::u8vec4 At(const Image& img, glm::vec2 p) {
        return img.AtScreen(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }
    // A cylinder of the built-in kind (unit across, unit long along its z) around `axis`.
    static MeshInstance Cylinder(glm::vec3 centre, glm::vec3 axis, float radius, float length,
                                 glm::vec4 color, MarkShape mark) {
        const glm::vec3 z = glm::normalize(axis);
        const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0, 0, 1), z));
        const glm::vec3 y = glm::cross(z, x);
        MeshInstance m;
        m.mesh = Mesh::BuiltIn(MeshKind::Cylinder);
        m.model = glm::mat4(glm::vec4(x * 2.0f * radius, 0), glm::vec4(y * 2.0f * radius, 0),
                            glm::vec4(z * length, 0), glm::vec4(centre, 1));
        m.material.color = color;
        m.mark = static_cast<int>(mark);
        return m;
    }

    static testing_support::TestWindow shared;
    glm::ivec2 size{0};
    RenderList list;
};
testing_support::TestWindow MarkPictureTest::shared;

TEST_F(MarkPictureTest, EachShapeShowsOnABallAndAlongUprightAndSlantedMeshes) {
    const glm::vec3 ballAt{-2.2f, 1.0f, 0.0f};
    const float ballR = 1.4f;
    struct Stick {
        const char* name;
        glm::vec3 centre, axis;
    };
    // Upright, and tipped 60 degrees away from the eye: seen shortened to half along its axis.
    const Stick sticks[] = {{"upright", {0.5f, 1.0f, 0.0f}, {0, 1, 0}},
                            {"slanted", {3.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.866f}}};
    const float stickR = 0.9f, stickLength = 7.6f;
    for (const bool marked : {true, false}) {
        for (const ShapeCase& s : kShapes) {
            SCOPED_TRACE(std::string("shape ") + std::to_string(static_cast<int>(s.shape)) +
                         (marked ? "" : " switched off"));
            const MarkShape shape = marked ? s.shape : MarkShape::None;
            list.balls = {{ballAt, ballR, glm::vec4(glm::vec3(s.color), ColourMarks::ShapeAlpha(shape))}};
            list.meshes.clear();
            for (const Stick& stick : sticks)
                list.meshes.push_back(
                    Cylinder(stick.centre, stick.axis, stickR, stickLength, s.color, shape));
            const Image img = Draw();

            // The ball: its shape over the silhouette's disc as seen.
            const glm::vec2 c = Screen(ballAt);
            const float r = glm::length(Screen(ballAt + glm::vec3(0, ballR, 0)) - c);
            ASSERT_GT(r, 20.0f);
            const glm::u8vec4 ownBall = At(img, c + glm::vec2(-0.62f, 0.62f) * r); // off every shape
            for (const Probe& p : s.probes) {
                EXPECT_EQ(LooksMarked(At(img, c + p.q * r), ownBall), p.marked && marked)
                    << "ball at " << p.q.x << "," << p.q.y;
            }
            // The meshes: the stamp at the middle, on the plane through the axis facing the eye,
            // drawn as much longer along it as the screen shortens it.
            for (const Stick& stick : sticks) {
                const glm::vec3 axis = glm::normalize(stick.axis);
                const glm::vec3 side = glm::normalize(glm::cross(axis, list.camera.position - stick.centre));
                const glm::vec2 m = Screen(stick.centre);
                const float across = glm::length(Screen(stick.centre + side * stickR) - m);
                const float along = glm::length(Screen(stick.centre + axis * stickR) - m);
                const float longer = 1.0f / std::clamp(along / across, 0.34f, 1.0f);
                ASSERT_GT(across, 10.0f);
                // Off the stamps: between the middle one and the next.
                const glm::u8vec4 own = At(img, Screen(stick.centre + axis * (stickR * 2.5f)));
                for (const Probe& p : s.probes) {
                    const glm::vec3 world =
                        stick.centre + axis * (p.q.x * longer * stickR) + side * (p.q.y * stickR);
                    EXPECT_EQ(LooksMarked(At(img, Screen(world)), own), p.marked && marked)
                        << stick.name << " mesh at " << p.q.x << "," << p.q.y;
                }
            }
        }
    }
}

TEST_F(MarkPictureTest, ABallTooSmallToReadAShapeShowsItsColourPlain) {
    // The dot on a ball of 1.5 pixels' radius is gone (no shape can be read there); on one of 4
    // pixels it shows at full strength.
    const glm::vec4 red{0.6f, 0.15f, 0.15f, 1.0f};
    const float pixel = 2.0f * 10.0f * std::tan(glm::radians(list.camera.fieldOfView * 0.5f)) / kH; // at 10 m
    struct Case {
        float radiusPx;
        bool shows;
    };
    for (const Case& k : {Case{1.5f, false}, Case{4.0f, true}}) {
        SCOPED_TRACE("radius " + std::to_string(k.radiusPx) + " px");
        const glm::vec3 at{0.0f, 1.0f, 0.0f};
        list.balls = {{at, k.radiusPx * pixel, red}};
        const glm::u8vec4 plain = At(Draw(), Screen(at));
        list.balls[0].color.w = ColourMarks::ShapeAlpha(MarkShape::Dot);
        const glm::u8vec4 dotted = At(Draw(), Screen(at));
        const int diff =
            std::abs(plain.x - dotted.x) + std::abs(plain.y - dotted.y) + std::abs(plain.z - dotted.z);
        if (k.shows)
            EXPECT_GT(diff, 150) << "the dot at the middle";
        else
            EXPECT_LE(diff, 3) << "no mark";
    }
}

} // namespace
} // namespace engine

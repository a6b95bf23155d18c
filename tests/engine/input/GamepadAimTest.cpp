// The controller's aim without SDL: the stick's dead zone and speed curve, the reticle kept on
// the screen, and the right trigger as a button that does not chatter.
#include <gtest/gtest.h>

#include "engine/input/GamepadAim.h"

#include <glm/geometric.hpp>

namespace engine {
namespace {

TEST(StickCurveTest, DeadZoneThenAGrowingSpeedUpToFullTilt) {
    const StickCurve c; // dead zone 0.18, power 2, 1.1 screen heights a second
    const float h = 1000.0f;
    struct Case {
        Vec2 stick;
        float speed; // pixels per second
    } table[] = {
        {{0.0f, 0.0f}, 0.0f},    {{0.18f, 0.0f}, 0.0f},            // the edge of the dead zone
        {{0.0f, -0.1f}, 0.0f},   {{0.59f, 0.0f}, 0.25f * 1100.0f}, // half way past the dead zone: a quarter
        {{1.0f, 0.0f}, 1100.0f}, {{0.8f, 0.8f}, 1100.0f},          // a corner counts as full tilt, no faster
    };
    for (const Case& k : table) {
        SCOPED_TRACE(testing::Message() << k.stick.x << "," << k.stick.y);
        const Vec2 v = c.Velocity(k.stick, h);
        EXPECT_NEAR(glm::length(v), k.speed, 1.0f);
        if (k.speed > 0.0f) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(k.stick)), 1.0f, 1e-5f)
                << "along the tilt";
        }
    }
    // Slow near the dead zone: a small tilt past it is much finer than a linear curve would be.
    EXPECT_LT(glm::length(c.Velocity({0.3f, 0.0f}, h)), 0.05f * 1100.0f);
    // Faster at every larger tilt.
    float last = 0.0f;
    for (float t = 0.2f; t <= 1.0f; t += 0.05f) {
        const float s = glm::length(c.Velocity({t, 0.0f}, h));
        EXPECT_GT(s, last);
        last = s;
    }
}

TEST(GamepadReticleTest, StartsInTheMiddleMovesWithTheStickAndStaysOnTheScreen) {
    GamepadReticle r;
    const Vec2 screen(800.0f, 600.0f);
    EXPECT_FALSE(r.shown());
    EXPECT_EQ(r.Position(screen), Vec2(400.0f, 300.0f));
    EXPECT_FALSE(r.Advance({0.1f, 0.0f}, 0.1f, screen));
    EXPECT_FALSE(r.shown()) << "a stick in its dead zone does not bring the reticle up";
    ASSERT_TRUE(r.Advance({1.0f, 0.0f}, 0.1f, screen));
    EXPECT_TRUE(r.shown());
    EXPECT_NEAR(r.Position(screen).x, 400.0f + 0.1f * 1.1f * 600.0f, 1e-3f);
    for (int i = 0; i < 50; ++i)
        r.Advance({1.0f, -1.0f}, 0.1f, screen);
    EXPECT_EQ(r.Position(screen), Vec2(799.0f, 0.0f));
    EXPECT_FALSE(r.Advance({1.0f, 0.0f}, 0.1f, screen)) << "pushed against the edge it does not move";
    // A resized window keeps the reticle over the same part of the screen.
    EXPECT_EQ(r.Position(screen * 0.5f), Vec2(399.0f, 0.0f)); // 399.5, kept on the smaller screen
}

TEST(TriggerLatchTest, PressedPastHalfReleasedBelowAThird) {
    TriggerLatch t;
    using E = TriggerLatch::Edge;
    const std::pair<float, E> table[] = {{0.3f, E::None},      {0.49f, E::None}, {0.6f, E::Pressed},
                                         {0.45f, E::None},     {0.6f, E::None},  {0.31f, E::None},
                                         {0.29f, E::Released}, {0.1f, E::None},  {1.0f, E::Pressed}};
    for (const auto& [v, edge] : table) {
        SCOPED_TRACE(v);
        EXPECT_EQ(t.Update(v), edge);
    }
}

} // namespace
} // namespace engine

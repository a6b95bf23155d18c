// Touch aiming turns its node towards the point by the fraction damping * dt of what is left.
#include "engine/input/TouchAim.h"
#include "engine/object/World.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {
namespace {

float DegreesBetween(const Vec3& a, const Vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(TouchAimTest, EachStepClosesTheDampedFractionOfTheTurn) {
    struct Case {
        float damping, dt;
        float degreesLeft; // of a 90 degree turn, after one step
    } cases[] = {
        {100.0f, 1.0f / 60.0f, 0.0f}, // the default: at once
        {60.0f, 1.0f / 60.0f, 0.0f},  // exactly one
        {30.0f, 1.0f / 60.0f, 45.0f}, // half
        {10.0f, 0.025f, 67.5f},       // a quarter
        {0.0f, 1.0f / 60.0f, 90.0f},  // stopped
        {30.0f, 0.0f, 90.0f},         // a paused frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damping << " x " << c.dt);
        World world;
        GameObject go = world.CreateObject("Gun");
        auto* aim = go.AddComponent<TouchAim>();
        aim->point = Vec3(10.0f, 0.0f, 0.0f); // to the right: a quarter turn from +Z
        aim->damping = c.damping;
        aim->Aim(c.dt);
        const Vec3 facing = go.transform().forward();
        EXPECT_NEAR(DegreesBetween(facing, aim->point), c.degreesLeft, 0.05f);
        EXPECT_NEAR(DegreesBetween(facing, Vec3(0, 0, 1)), 90.0f - c.degreesLeft, 0.05f);
    }
}

TEST(TouchAimTest, APointOnTheNodeLeavesItAsItIs) {
    World world;
    GameObject go = world.CreateObject("Gun");
    go.transform().SetPosition(Vec3(1.0f, 2.0f, 3.0f));
    go.transform().SetRotation(LookRotation(Vec3(1.0f, 0.0f, 0.0f)));
    auto* aim = go.AddComponent<TouchAim>();
    aim->point = Vec3(1.0f, 2.0f, 3.0f);
    aim->Aim(1.0f / 60.0f);
    const Vec3 facing = go.transform().forward();
    ASSERT_FALSE(std::isnan(facing.x) || std::isnan(facing.y) || std::isnan(facing.z));
    EXPECT_NEAR(DegreesBetween(facing, Vec3(1.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
}

} // namespace
} // namespace engine

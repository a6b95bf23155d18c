// Balls against a group of balls: the group's compound with a tree over its children goes through
// Bullet's compound algorithm, without one through the engine's closed-form test; both must hold a
// ball up the same way, follow the group's children as they come and go, and report every child.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr float kR = 0.022f; // the game's ball

class SphereGroupTest : public ::testing::TestWithParam<bool> {
protected:
    PhysicsWorld world;
    BodyId group;

    void SetUp() override {
        BodySettings s;
        s.compound = true;
        s.shapeTree = GetParam();
        group = world.CreateBody(s);
    }
    ShapeId Child(const Vec3& local, float radius = kR) {
        ShapeSettings s;
        s.radius = radius;
        s.localPosition = local;
        return world.AddShape(group, s);
    }
    // Four touching balls around (0, 0, 0) in the plane y = 0: a ball dropped on the middle rests
    // on all four, its centre sqrt((2r)^2 - 2r^2) = sqrt(2) r above the plane.
    std::vector<ShapeId> Pocket() {
        std::vector<ShapeId> out;
        for (Vec3 d : {Vec3(1, 0, 1), Vec3(-1, 0, 1), Vec3(1, 0, -1), Vec3(-1, 0, -1)}) {
            out.push_back(Child(d * kR));
        }
        return out;
    }
    BodyId Ball(const Vec3& pos, float radius = kR) {
        BodySettings s;
        s.kind = BodyKind::Dynamic;
        s.position = pos;
        BodyId b = world.CreateBody(s);
        ShapeSettings shape;
        shape.radius = radius;
        world.AddShape(b, shape);
        return b;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step();
        }
    }
    Vec3 At(BodyId b) const { return world.GetPose(b).position; }
};

TEST_P(SphereGroupTest, ABallDroppedIntoAPocketOfTheGroupRestsThere) {
    Pocket();
    for (int i = 0; i < 30; ++i) { // more of the group, out of the way
        Child(Vec3(0.5f + 0.05f * float(i % 6), 0.0f, 0.05f * float(i / 6)));
    }
    BodyId ball = Ball(Vec3(0.0f, 0.15f, 0.0f));
    Steps(150);
    // It may rock a little in the pocket (Bullet's solver lets it sink by up to a millimetre).
    EXPECT_NEAR(At(ball).y, std::sqrt(2.0f) * kR, 0.1f * kR);
    EXPECT_NEAR(At(ball).x, 0.0f, 0.1f * kR);
    EXPECT_NEAR(At(ball).z, 0.0f, 0.1f * kR);
}

// A ball set on the outer side of the group's last ball rolls off it and falls: it slides around
// the ball's surface (never sinking into it) and leaves it.
TEST_P(SphereGroupTest, ABallRollsOffTheEdgeOfTheGroupWithoutSinkingIntoIt) {
    for (int i = 0; i < 6; ++i) {
        Child(Vec3(-0.044f * float(i), 0.0f, 0.0f));
    }
    BodyId ball = Ball(Vec3(0.3f * kR, 2.0f * kR + 0.001f, 0.0f));
    float closest = 1.0f;
    for (int i = 0; i < 100; ++i) {
        world.Step();
        closest = std::min(closest, glm::length(At(ball)));
    }
    EXPECT_GT(closest, 2.0f * kR * 0.9f);
    EXPECT_GT(At(ball).x, 2.0f * kR);
    EXPECT_LT(At(ball).y, -0.3f);
}

// Children leave while a ball rests on the group: one that held nothing moves the last child into
// its index (the ball stays put); once the ball holding it goes, it falls: no contact outlives the
// child it was made with. The ball sits exactly on top of the other, so it would stay there on a
// contact left over.
TEST_P(SphereGroupTest, ABallFallsOnceTheChildHoldingItIsRemoved) {
    ShapeId far = Child(Vec3(0.5f, 0.0f, 0.0f));
    ShapeId under = Child(Vec3(0.0f));
    BodyId ball = Ball(Vec3(0.0f, 2.0f * kR, 0.0f));
    Steps(10);
    ASSERT_NEAR(At(ball).y, 2.0f * kR, 0.05f * kR);
    world.RemoveShape(far); // `under` moves into its index
    // The same sphere elsewhere into the old one; the group's bounds keep the ball's place.
    Child(Vec3(0.5f, 2.0f * kR, 0.0f));
    Child(Vec3(-0.5f, 2.0f * kR, 0.0f));
    Steps(10);
    EXPECT_NEAR(At(ball).y, 2.0f * kR, 0.05f * kR);
    EXPECT_NEAR(At(ball).x, 0.0f, 1e-4f);
    world.RemoveShape(under);
    Steps(30);
    EXPECT_LT(At(ball).y, -0.2f);
}

// The group gains a box under the resting ball: with the balls holding it gone the box holds it
// (Bullet's compound algorithm takes over); with the box gone too, nothing does.
TEST_P(SphereGroupTest, ABoxChildAddedWhileTheBallRestsHoldsItUp) {
    std::vector<ShapeId> pocket = Pocket();
    BodyId ball = Ball(Vec3(0.0f, 0.1f, 0.0f));
    Steps(100);
    ShapeSettings floor;
    floor.kind = ShapeKind::Box;
    floor.halfExtents = Vec3(0.2f, 0.01f, 0.2f);
    floor.localPosition = Vec3(0.0f, -0.01f, 0.0f);
    ShapeId box = world.AddShape(group, floor);
    Steps(10);
    EXPECT_NEAR(At(ball).y, std::sqrt(2.0f) * kR, 0.1f * kR) << "the pocket still holds it";
    for (ShapeId s : pocket) {
        world.RemoveShape(s);
    }
    Steps(60);
    EXPECT_NEAR(At(ball).y, kR, 0.1f * kR) << "on the box";
    Child(Vec3(0.5f, 0.0f, 0.0f)); // the group never empties: the pair lives on throughout
    Steps(1);
    world.RemoveShape(box);
    Steps(30);
    EXPECT_LT(At(ball).y, -0.2f);
}

// A box dropped on the group rests on its balls; once they go (the group living on, the pair
// with it too) it falls.
TEST_P(SphereGroupTest, ABoxRestsOnTheGroupUntilItsBallsGo) {
    std::vector<ShapeId> grid;
    for (int i = 0; i < 25; ++i) {
        grid.push_back(Child(Vec3(0.044f * float(i % 5 - 2), 0.0f, 0.044f * float(i / 5 - 2))));
    }
    Child(Vec3(0.5f, 0.03f, 0.0f));
    Child(Vec3(-0.5f, 0.03f, 0.0f));
    BodySettings s;
    s.kind = BodyKind::Dynamic;
    s.position = Vec3(0.0f, 0.1f, 0.0f);
    BodyId box = world.CreateBody(s);
    ShapeSettings shape;
    shape.kind = ShapeKind::Box;
    shape.halfExtents = Vec3(0.05f, 0.01f, 0.05f);
    world.AddShape(box, shape);
    Steps(60);
    EXPECT_NEAR(At(box).y, kR + 0.01f, 0.1f * kR);
    EXPECT_NEAR(At(box).x, 0.0f, 0.1f * kR);
    for (ShapeId g : grid) {
        world.RemoveShape(g);
    }
    Steps(30);
    EXPECT_LT(At(box).y, -0.2f);
}

// A trigger ball or box reaching seven balls of the group at once enters each of them once, named
// rightly, also after a child elsewhere moves into a freed index; none of the balls out of reach.
TEST_P(SphereGroupTest, ATriggerEntersEveryChildItReachesOnce) {
    std::vector<ShapeId> near, out;
    out.push_back(Child(Vec3(3.0f, 0.0f, 0.0f)));
    for (int i = 0; i < 7; ++i) {
        const float a = 6.2831853f * float(i) / 7.0f;
        near.push_back(Child(Vec3(0.1f * std::cos(a), 0.1f * std::sin(a), 0.0f)));
        out.push_back(Child(Vec3(1.0f + 0.1f * std::cos(a), 0.1f * std::sin(a), 0.0f)));
    }
    std::sort(near.begin(), near.end(), [](ShapeId a, ShapeId b) { return a.index < b.index; });
    ShapeSettings ball;
    ball.radius = 0.1f;
    ShapeSettings box;
    box.kind = ShapeKind::Box;
    box.halfExtents = Vec3(0.09f, 0.09f, 0.02f);
    for (const ShapeSettings& probe : {ball, box}) {
        SCOPED_TRACE(probe.kind == ShapeKind::Box ? "box" : "ball");
        BodySettings zone;
        zone.position = Vec3(0.0f, 0.0f, 2.0f);
        zone.isTrigger = true;
        BodyId trigger = world.CreateBody(zone);
        ShapeId probeShape = world.AddShape(trigger, probe);

        std::vector<ShapeId> entered;
        auto step = [&] {
            world.Step();
            for (const TriggerPair& e : world.TriggerEntries()) {
                EXPECT_TRUE(e.first == probeShape || e.second == probeShape);
                entered.push_back(e.first == probeShape ? e.second : e.first);
            }
        };
        step();
        EXPECT_TRUE(entered.empty());
        world.SetPose(trigger, Vec3(0.0f), IdentityQuat());
        step();
        step();
        world.RemoveShape(out.front()); // the last child moves into its index
        out.erase(out.begin());
        step();
        step();
        std::sort(entered.begin(), entered.end(), [](ShapeId a, ShapeId b) { return a.index < b.index; });
        EXPECT_EQ(entered, near);
        world.DestroyBody(trigger);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTree, SphereGroupTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithTree" : "WithoutTree";
                         });

} // namespace
} // namespace engine

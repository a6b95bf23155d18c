#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/SweptWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

using detail::SweepBox;
using detail::SweepSphere;

TEST(SweptContactTest, FirstContactOfAMovingSphereInClosedForm) {
    struct Case {
        const char* what;
        bool box; // else a sphere at the origin
        btVector3 from, to;
        btScalar reach;
        bool hit;
        btScalar t;
        btVector3 normal;
    };
    const btVector3 none(0, 0, 0);
    const Case cases[] = {
        {"sphere head on", false, {0, 0, -3}, {0, 0, 3}, 1, true, 1.0f / 3.0f, {0, 0, -1}},
        {"sphere passed by", false, {1.5f, 0, -3}, {1.5f, 0, 3}, 1, false, 0, none},
        {"sphere grazed", false, {0.6f, 0, -3}, {0.6f, 0, 3}, 1, true, (3 - 0.8f) / 6, {0.6f, 0, -0.8f}},
        {"sphere stopped short", false, {0, 0, -3}, {0, 0, -1.5f}, 1, false, 0, none},
        {"starting inside a sphere", false, {0, 0, -0.5f}, {0, 0, 3}, 1, false, 0, none},
        {"moving away from a sphere", false, {0, 0, -1.5f}, {0, 0, -3}, 1, false, 0, none},
        {"box face", true, {0, 0, -4}, {0, 0, 4}, 0.5f, true, 2.5f / 8, {0, 0, -1}},
        {"box edge, rounded", true, {1.3f, 0, -4}, {1.3f, 0, 4}, 0.5f, true, 2.6f / 8, {0.6f, 0, -0.8f}},
        {"past a box corner the square grown box would catch",
         true,
         {1.45f, 1.45f, -4},
         {1.45f, 1.45f, 4},
         0.5f,
         false,
         0,
         none},
        {"box from above", true, {0.2f, 3, 0.3f}, {0.2f, -3, 0.3f}, 0.1f, true, 1.9f / 6, {0, 1, 0}},
        {"starting inside a box", true, {0, 0, 0}, {0, 0, 4}, 0.5f, false, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        btScalar t = -1;
        btVector3 n(0, 0, 0);
        const bool hit = c.box ? SweepBox(c.from, c.to, btVector3(1, 1, 1), c.reach, t, n)
                               : SweepSphere(c.from, c.to, btVector3(0, 0, 0), c.reach, t, n);
        ASSERT_EQ(hit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f);
            EXPECT_NEAR(n.x(), c.normal.x(), 1e-3f);
            EXPECT_NEAR(n.y(), c.normal.y(), 1e-3f);
            EXPECT_NEAR(n.z(), c.normal.z(), 1e-3f);
        }
    }
}

// A 1 cm ball at 150 m/s (3 m a step) against each kind of thing the engine makes: it never gets to
// the far side of the surface it meets first.
TEST(SweptContactTest, AFastContinuousBallStopsAtEveryShapeTheEngineMakes) {
    struct Case {
        const char* what;
        std::vector<ShapeSettings> shapes; // of one kinematic body at the origin
        Quat rotation;
        float surfaceZ;   // where the first surface is, before the body's rotation
        bool tree = true; // the body's compound keeps a tree over its shapes
    };
    ShapeSettings wall;
    wall.kind = ShapeKind::Box;
    wall.halfExtents = Vec3(20, 20, 0.005f);
    ShapeSettings ball;
    ball.radius = 0.05f;
    ShapeSettings ball2 = ball;
    ball2.localPosition = Vec3(0.3f, 0, 0);
    ShapeSettings offsetWall = wall;
    offsetWall.localPosition = Vec3(0, 0, 0.2f);
    const Case cases[] = {
        {"a thin wall", {wall}, IdentityQuat(), 0.0f},
        {"a thin wall turned 30 degrees", {wall}, EulerToQuat(Vec3(0, 30, 0)), 0.0f},
        {"a ball", {ball}, IdentityQuat(), 0.0f},
        {"a body of two balls", {ball2, ball}, IdentityQuat(), 0.0f},
        {"a body of a ball and a wall behind it", {ball2, offsetWall}, IdentityQuat(), 0.2f},
        {"a group of balls without a tree", {ball2, ball, offsetWall}, IdentityQuat(), 0.0f, false},
        {"a grid of balls without a tree, turned", {}, EulerToQuat(Vec3(0, 20, 0)), 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        w.SetGravity(Vec3(0.0f));
        BodySettings target;
        target.rotation = c.rotation;
        target.compound = !c.tree;
        target.shapeTree = c.tree;
        BodyId body = w.CreateBody(target);
        for (const ShapeSettings& s : c.shapes) {
            w.AddShape(body, s);
        }
        if (c.shapes.empty()) {
            // Balls 2 cm apart in the body's plane z = 0, wider than the shot's path.
            for (int i = 0; i < 11 * 11; ++i) {
                ShapeSettings s = ball;
                s.radius = 0.012f;
                s.localPosition = Vec3(0.02f * float(i % 11 - 5), 0.02f * float(i / 11 - 5), 0.0f);
                w.AddShape(body, s);
            }
        }
        BodySettings bs;
        bs.kind = BodyKind::Dynamic;
        bs.position = Vec3(0, 0, -4);
        bs.continuous = true;
        BodyId shot = w.CreateBody(bs);
        ShapeSettings small;
        small.radius = 0.01f;
        w.AddShape(shot, small);
        w.SetVelocity(shot, Vec3(0, 0, 150));
        for (int i = 0; i < 10; ++i) {
            w.Step();
        }
        // The far side: beyond the surface's plane (the ball may slide along a turned wall).
        const Vec3 normal = c.rotation * Vec3(0, 0, 1);
        EXPECT_LT(glm::dot(w.GetPose(shot).position - normal * c.surfaceZ, normal), 0.0f)
            << w.GetPose(shot).position.x << ", " << w.GetPose(shot).position.z;
    }
}

// The CCD's candidate search walks the broadphase itself: it must find what Bullet's aabbTest
// finds, in the same order (the first of two equal hits wins), with leaves in both of the
// broadphase's trees (moving and resting).
TEST(SweptContactTest, CandidatesAreTheBroadphasesOwnInItsOrder) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::SweptWorld world(&dispatcher, &broadphase, &solver, &config);
    btSphereShape ball(0.05f);
    btBoxShape box(btVector3(0.3f, 0.1f, 0.2f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < 300; ++i) {
        const bool resting = i % 3 == 0;
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = i % 7 == 0 ? static_cast<btCollisionShape*>(&box) : &ball;
        if (!resting) {
            shape->calculateLocalInertia(1, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(resting ? 0.0f : 1.0f, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(
            btVector3(0.13f * float(i % 17), 0.11f * float((i / 17) % 5), 0.17f * float(i / 85)));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        if (resting) {
            bodies.back()->forceActivationState(ISLAND_SLEEPING); // as the engine's kinematic bodies
        }
    }
    world.setForceUpdateAllAabbs(false);
    for (int i = 0; i < 5; ++i) {
        world.stepSimulation(1.0f / 50, 0, 1.0f / 50);
    }
    ASSERT_NE(broadphase.m_sets[0].m_root, nullptr);
    ASSERT_NE(broadphase.m_sets[1].m_root, nullptr);
    struct Collect : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*> out;
        bool process(const btBroadphaseProxy* proxy) override {
            out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };
    std::vector<std::pair<btVector3, btVector3>> boxes = {
        {{-10, -10, -10}, {10, 10, 10}}, // everything
        {{0.5f, 0.1f, 0.1f}, {0.9f, 0.3f, 0.4f}},
        {{1.2f, -1, 0.3f}, {1.25f, 1, 0.31f}},
        {{5, 5, 5}, {6, 6, 6}}, // nothing
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    // Boxes that only touch a body's bounds, at a corner above it and at a face below it: touching
    // counts as meeting.
    for (size_t i = 0; i < bodies.size(); i += 37) {
        const btBroadphaseProxy* proxy = bodies[i]->getBroadphaseHandle();
        boxes.push_back({proxy->m_aabbMax, proxy->m_aabbMax + btVector3(0.01f, 0.02f, 0.01f)});
        const btVector3 below(proxy->m_aabbMax.x(), proxy->m_aabbMin.y(), proxy->m_aabbMax.z());
        boxes.push_back({proxy->m_aabbMin - btVector3(0, 0.02f, 0), below});
    }
    for (const auto& [lo, hi] : boxes) {
        Collect bullet;
        broadphase.aabbTest(lo, hi, bullet);
        EXPECT_EQ(world.Candidates(lo, hi), bullet.out) << lo.x() << " " << hi.x();
    }
    // The balls' bounds worked out inline are Bullet's own, moving ones to the end of their step.
    for (auto& b : bodies) {
        btTransform end = b->getWorldTransform();
        end.setOrigin(end.getOrigin() + btVector3(0.014f, -0.04f, 0.006f));
        b->setInterpolationWorldTransform(end); // where the step would take it
    }
    auto bounds = [&] {
        std::vector<btVector3> out;
        for (auto& b : bodies) {
            out.push_back(b->getBroadphaseHandle()->m_aabbMin);
            out.push_back(b->getBroadphaseHandle()->m_aabbMax);
        }
        return out;
    };
    world.btCollisionWorld::updateAabbs();
    const std::vector<btVector3> bullets = bounds();
    world.updateAabbs();
    const std::vector<btVector3> ours = bounds();
    int moving = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        moving += bodies[i]->isStaticOrKinematicObject() ? 0 : 1;
        for (size_t k = 2 * i; k < 2 * i + 2; ++k) {
            EXPECT_EQ(std::memcmp(bullets[k].m_floats, ours[k].m_floats, 3 * sizeof(btScalar)), 0);
        }
    }
    EXPECT_GT(moving, 100);
    for (auto& b : bodies) {
        world.removeRigidBody(b.get());
    }
}

// A step's sweeps look in the broadphase all together: each box must get what its own walk gets,
// the same objects in the same order (the first of two equal hits wins), among bodies that lie on
// top of each other (equal bounds, equal hits) in both of the broadphase's trees.
TEST(SweptContactTest, BoxesLookedUpTogetherFindWhatEachWalkFinds) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::SweptWorld world(&dispatcher, &broadphase, &solver, &config);
    btSphereShape ball(0.05f);
    btBoxShape box(btVector3(0.3f, 0.1f, 0.2f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < 600; ++i) {
        const int place = i / 2; // two bodies at every place
        const bool resting = place % 3 == 0;
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = place % 7 == 0 ? static_cast<btCollisionShape*>(&box) : &ball;
        if (!resting) {
            shape->calculateLocalInertia(1, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(resting ? 0.0f : 1.0f, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(
            btVector3(0.13f * float(place % 17), 0.11f * float((place / 17) % 5), 0.17f * float(place / 85)));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        if (resting) {
            bodies.back()->forceActivationState(ISLAND_SLEEPING);
        }
    }
    world.setForceUpdateAllAabbs(false);
    for (int i = 0; i < 5; ++i) {
        world.stepSimulation(1.0f / 50, 0, 1.0f / 50);
    }
    ASSERT_NE(broadphase.m_sets[0].m_root, nullptr);
    ASSERT_NE(broadphase.m_sets[1].m_root, nullptr);

    const btScalar nan = std::nanf("");
    std::vector<std::pair<btVector3, btVector3>> boxes = {
        {{-10, -10, -10}, {10, 10, 10}},       // everything
        {{5, 5, 5}, {6, 6, 6}},                // nothing
        {{0, 0, 0}, {0, 0, 0}},                // a point
        {{1, 0.2f, 0.3f}, {0.5f, 0.1f, 0.1f}}, // turned inside out
        {{0, nan, 0}, {1, 1, 1}},              // not a number: meets nothing
        {{-1, -1, -1}, {1, 1, nan}},
    };
    // About every body: its own bounds, boxes that only touch them at a corner and at a face, and
    // a sweep's box a little way along.
    for (size_t i = 0; i < bodies.size(); i += 3) {
        const btBroadphaseProxy* proxy = bodies[i]->getBroadphaseHandle();
        const btVector3 &lo = proxy->m_aabbMin, &hi = proxy->m_aabbMax;
        boxes.push_back({lo, hi});
        boxes.push_back({hi, hi + btVector3(0.01f, 0.02f, 0.01f)});
        boxes.push_back({lo - btVector3(0, 0.02f, 0), btVector3(hi.x(), lo.y(), hi.z())});
        const btVector3 step(0.03f * float(i % 5) - 0.06f, -0.09f, 0.02f);
        boxes.push_back({lo + step, hi + step * 2});
    }
    const detail::BoxSearch& together = world.CandidatesOf(boxes);
    ASSERT_EQ(together.Size(), boxes.size());
    size_t found = 0, shared = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto walked = world.Candidates(boxes[i].first, boxes[i].second);
        const auto got = together.Found(static_cast<uint32_t>(i));
        EXPECT_EQ(std::vector<const btCollisionObject*>(got.begin(), got.end()), walked);
        found += walked.size();
        for (size_t k = 1; k < walked.size(); ++k) {
            shared +=
                walked[k - 1]->getWorldTransform().getOrigin() == walked[k]->getWorldTransform().getOrigin();
        }
    }
    EXPECT_GT(found, 4 * boxes.size()); // the boxes meet plenty
    EXPECT_GT(shared, 0u);              // and bodies with equal bounds among them
    for (auto& b : bodies) {
        world.removeRigidBody(b.get());
    }
}

} // namespace
} // namespace engine

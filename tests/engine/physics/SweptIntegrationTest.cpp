/*
 * Holds the engine's swept world to Bullet's own motion, comparing floats by their bits and not
 * within a tolerance. One test predicts single poses from a body's velocities and sets them beside
 * the pose that btRigidBody predicts. The other builds the same bodies in a Bullet world and in a
 * swept world, drives both through twelve steps and compares velocities and predicted poses after
 * each. Every step starts from the pose the last one predicted, so a difference in one bit is
 * carried on and not lost.
 */
#include "engine/physics/detail/SweptWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

// Compares the three floats in use and leaves out the fourth that btVector3 carries as padding,
// which may hold anything. By bits, 0.0 and -0.0 differ, though == would call them equal.
bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool SameBits(const btTransform& a, const btTransform& b) {
    for (int row = 0; row < 3; ++row) {
        if (!SameBits(a.getBasis()[row], b.getBasis()[row])) {
            return false;
        }
    }
    return SameBits(a.getOrigin(), b.getOrigin());
}

// The angle is in radians. The axis may have any length but zero, since it is normalized here.
btTransform Turned(const btVector3& axis, btScalar angle, const btVector3& at) {
    return btTransform(btQuaternion(axis.normalized(), angle), at);
}

// The predicted pose, against the rigid body's own: still, a turn slow enough for the short series,
// an ordinary one, one past the largest turn a step allows, and a fraction of a step.
TEST(SweptIntegrationTest, PredictedPoseIsTheRigidBodysOwnBitForBit) {
    struct Case {
        const char* what;
        btTransform pose;
        btVector3 linear, angular;
        btScalar step;
    };
    const btTransform turned = Turned(btVector3(0.3f, 1, -0.4f), 2.1f, btVector3(1.5f, 0.2f, -7));
    // The turn in one step is the angular speed times the step. The slow case turns at about
    // 0.00046 rad/s; the ordinary one at about 8.6, or 0.17 rad in 0.02 s; the one past the limit
    // at about 124, or 2.5 rad, where Bullet stops at a quarter of pi.
    const Case cases[] = {
        {"still", turned, {0, 0, 0}, {0, 0, 0}, 0.02f},
        {"falling, not turning", turned, {0.3f, -4.2f, 0.01f}, {0, 0, 0}, 0.02f},
        {"a slow turn", turned, {0.1f, 0, 0}, {0.0004f, -0.0002f, 0.0001f}, 0.02f},
        {"an ordinary turn", turned, {1.1f, 2.5f, -0.7f}, {3.3f, -1.2f, 7.9f}, 0.02f},
        {"a turn past the limit", turned, {0, -30, 0}, {90, 40, -75}, 0.02f},
        {"part of a step",
         Turned(btVector3(1, 0, 0), -0.6f, btVector3(0, 4, 0)),
         {2, -9, 1},
         {5, 1, 0},
         0.02f * 0.37f},
        {"unturned", btTransform::getIdentity(), {0, 0, 12}, {0, 20, 0}, 1.0f / 60},
    };
    btSphereShape ball(0.02f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no motion state the body takes its pose from m_startWorldTransform, so each case
        // starts exactly where its row says.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ball, btVector3(1, 1, 1));
        info.m_startWorldTransform = c.pose;
        btRigidBody body(info);
        body.setLinearVelocity(c.linear);
        body.setAngularVelocity(c.angular);
        btTransform bullets, ours;
        body.predictIntegratedTransform(c.step, bullets);
        detail::SweptWorld::PredictPose(body, c.step, ours);
        EXPECT_TRUE(SameBits(bullets, ours));
    }
}

// The step's damping and prediction of every moving body, against Bullet's: bodies with and without
// damping, still and spinning, asleep, kinematic and static, over steps of two lengths.
class OpenBullet : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    using btDiscreteDynamicsWorld::predictUnconstraintMotion;
};
// Like OpenBullet, this adds no behaviour: it only makes the constructors and
// predictUnconstraintMotion public, so that Bodies can be written once for both worlds.
class OpenSwept : public detail::SweptWorld {
public:
    using detail::SweptWorld::predictUnconstraintMotion;
    using detail::SweptWorld::SweptWorld;
};

// One world with 24 bodies whose properties follow from their index alone, so two instances start
// out equal. The order of the members matters: the world holds pointers to the four parts declared
// before it and must be destroyed ahead of them.
template <class World>
struct Bodies {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape ball{0.03f};
    btBoxShape box{btVector3(0.2f, 0.05f, 0.1f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Bodies(bool additional) {
        for (int i = 0; i < 24; ++i) {
            // The remainders are chosen to mix the properties: bodies 5, 11, 17 and 23 have no
            // mass and are static, and of these 11 and 23 are boxes, the others balls.
            const bool still = i % 6 == 5;
            btCollisionShape* shape = i % 4 == 3 ? static_cast<btCollisionShape*>(&box) : &ball;
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(still ? 0.0f : 1.0f, nullptr, shape, inertia);
            info.m_startWorldTransform =
                Turned(btVector3(1, float(i % 3), 0.5f), 0.3f * float(i), btVector3(0.1f * float(i), 1, 0));
            info.m_linearDamping = (i % 3) * 0.15f;
            info.m_angularDamping = i % 2 == 0 ? 0.05f : 0.4f;
            info.m_additionalDamping = additional && i % 5 == 0;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody& b = *bodies.back();
            // The flag goes on before the body is added, because adding reads it to choose the
            // collision filter and whether the body gets the world's gravity.
            if (i % 7 == 6) {
                b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            }
            world.addRigidBody(&b);
            // This picks bodies 5 and 15. Body 5 is static, so 15 is the one moving body that is
            // both this slow and, when asked for, under additional damping.
            const float s = i % 10 == 5 ? 0.001f : 1.0f; // slow enough for the additional damping
            b.setLinearVelocity(s * btVector3(0.5f * float(i % 5), -1.0f * float(i % 3), 0.2f));
            b.setAngularVelocity(s * btVector3(3.0f - float(i % 4), 0.7f * float(i % 6), -2.0f));
            if (i % 9 == 4) {
                b.forceActivationState(ISLAND_SLEEPING);
            }
        }
    }
    // The bodies are declared last and so are freed first; they have to leave the world before
    // that, or its destructor would reach freed memory.
    ~Bodies() {
        for (auto& b : bodies) {
            world.removeRigidBody(b.get());
        }
    }
    // Prediction writes to the interpolation transform and leaves the world transform alone.
    // Without the copy, every step would predict from the same starting pose.
    void Predict(btScalar step) {
        world.predictUnconstraintMotion(step);
        for (auto& b : bodies) {
            if (!b->isStaticOrKinematicObject()) {
                b->setWorldTransform(b->getInterpolationWorldTransform()); // on to the next step
            }
        }
    }
};

TEST(SweptIntegrationTest, StepsDampingAndPredictionAreBulletsBitForBit) {
    for (const bool additional : {false, true}) {
        SCOPED_TRACE(additional ? "some bodies with additional damping" : "no additional damping");
        Bodies<OpenBullet> bullet(additional);
        Bodies<OpenSwept> ours(additional);
        // Made only in the round where m_additionalDamping is false for every body; the other
        // round runs the world as constructed.
        if (!additional) {
            ours.world.SetNoAdditionalDamping();
        }
        for (int step = 0; step < 12; ++step) {
            // Steps 3, 7 and 11 are the short ones. Damping depends on the length of the step, so
            // a factor kept from a step of the other length would show up as a difference.
            const btScalar dt = step % 4 == 3 ? 1.0f / 120 : 1.0f / 50;
            bullet.Predict(dt);
            ours.Predict(dt);
            for (size_t i = 0; i < ours.bodies.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "step " << step << ", body " << i);
                const btRigidBody& a = *bullet.bodies[i];
                const btRigidBody& b = *ours.bodies[i];
                EXPECT_TRUE(SameBits(a.getLinearVelocity(), b.getLinearVelocity()));
                EXPECT_TRUE(SameBits(a.getAngularVelocity(), b.getAngularVelocity()));
                EXPECT_TRUE(SameBits(a.getInterpolationWorldTransform(), b.getInterpolationWorldTransform()));
            }
        }
    }
}

} // namespace
} // namespace engine

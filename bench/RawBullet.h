#pragma once
// What the raw Bullet partners of the benches share.
//
// Bullet keeps a few settings process-wide (the broadphase's leaf padding, the contact breaking
// threshold). The engine's physics world sets them to its own scale while one lives, and the raw
// partners run in the same program: each raw scene holds a RawBulletGlobals that sets every one of
// them to the values that raw scene chose and puts back what it found, so nothing of the engine's
// leaks into a partner (scripts/bench also runs every benchmark in a process of its own).
//
// The one process-wide setting left shared is Bullet's allocator: every program that links the
// engine hands Bullet's aligned allocations to plain malloc before main, which a Bullet user who
// cares for speed does as well.
//
// ExpertBullet is a Bullet world set up as someone who knows Bullet sets it up for balls of 2 to
// 8 cm: leaf padding and contact threshold of 5 mm (Bullet's defaults, 5 and 2 cm, are for
// metre-sized things and pair every ball with its neighbours), the closed-form sphere-box
// algorithm registered (Bullet leaves it out, so balls on boxes go through GJK), the per-step
// AABB update skipped for objects that do not move, no gyroscopic term for balls (it is zero for
// them), and the same friction and damping as the game's bodies.
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

namespace bench {

struct RawBulletGlobals {
    btScalar leafMargin;
    btScalar contactThreshold;
    btScalar savedLeafMargin = gDbvtMargin;
    btScalar savedContactThreshold = gContactBreakingThreshold;
    RawBulletGlobals(btScalar leaf, btScalar contact) : leafMargin(leaf), contactThreshold(contact) {
        gDbvtMargin = leaf;
        gContactBreakingThreshold = contact;
    }
    ~RawBulletGlobals() {
        gDbvtMargin = savedLeafMargin;
        gContactBreakingThreshold = savedContactThreshold;
    }
    RawBulletGlobals(const RawBulletGlobals&) = delete;
    RawBulletGlobals& operator=(const RawBulletGlobals&) = delete;
};

/// Bullet's own defaults, for the partners written the plain way.
inline constexpr btScalar kBulletDefaultLeafMargin = 0.05f;
inline constexpr btScalar kBulletDefaultContactThreshold = 0.02f;

/// Sizes for balls of a few centimetres.
inline constexpr btScalar kSmallLeafMargin = 0.005f;
inline constexpr btScalar kSmallContactThreshold = 0.005f;
inline constexpr btScalar kFriction = 0.6f;
inline constexpr btScalar kAngularDamping = 0.05f;

struct ExpertBullet {
    RawBulletGlobals globals{kSmallLeafMargin, kSmallContactThreshold}; // first: all below is made under it
    std::vector<std::unique_ptr<btCollisionShape>> shapes;              // outlive the objects
    btDefaultCollisionConfiguration config;
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    ExpertBullet() {
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    ~ExpertBullet() {
        for (auto& b : bodies) {
            if (b->isInWorld()) {
                world.removeRigidBody(b.get());
            }
        }
    }
    ExpertBullet(const ExpertBullet&) = delete;
    ExpertBullet& operator=(const ExpertBullet&) = delete;

    template <class Shape, class... Args>
    Shape* MakeShape(Args&&... args) {
        auto shape = std::make_unique<Shape>(std::forward<Args>(args)...);
        Shape* out = shape.get();
        shapes.push_back(std::move(shape));
        return out;
    }

    /// A kinematic rigid body, posed by its owner each step (Bullet derives its velocity from the
    /// pose change, so the balls it hits are pushed along).
    btRigidBody* Kinematic(btCollisionShape* shape, const btTransform& pose, int group, int mask) {
        btRigidBody* body = Add(0.0f, shape, pose, btVector3(0, 0, 0), group, mask, [](btRigidBody& b) {
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setActivationState(DISABLE_DEACTIVATION);
        });
        return body;
    }
    btRigidBody* Static(btCollisionShape* shape, const btTransform& pose, int group, int mask) {
        return Add(0.0f, shape, pose, btVector3(0, 0, 0), group, mask, [](btRigidBody&) {});
    }
    /// A dynamic ball of 1 kg with swept collision as the game sets it. A ball's inertia is the
    /// same about every axis, so its gyroscopic term is zero: Bullet is told not to compute it.
    btRigidBody* Ball(btSphereShape* shape, const btVector3& at, int group, int mask) {
        btVector3 inertia;
        shape->calculateLocalInertia(1.0f, inertia);
        const btScalar radius = shape->getRadius();
        return Add(1.0f, shape, btTransform(btQuaternion::getIdentity(), at), inertia, group, mask,
                   [radius](btRigidBody& b) {
                       b.setCcdMotionThreshold(0.5f * radius);
                       b.setCcdSweptSphereRadius(0.8f * radius);
                       b.setFlags(b.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
                   });
    }

private:
    template <class Setup>
    btRigidBody* Add(btScalar mass, btCollisionShape* shape, const btTransform& pose,
                     const btVector3& inertia, int group, int mask, Setup setup) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = kFriction;
        info.m_angularDamping = kAngularDamping;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        setup(*body);
        world.addRigidBody(body, group, mask);
        return body;
    }
};

} // namespace bench

#pragma once
// A heap of balls on a box, pushed through by a kinematic bar: a busy world for the tests that run
// two worlds differing in one part of the physics side by side and compare them step by step.
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine::test {

struct BallHeapWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btOverlappingPairCache> cache; // set before Build, outlives the world
    std::unique_ptr<btDbvtBroadphase> broadphase;  // on `cache`; set before Build
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btSphereShape ball{0.04f};
    btBoxShape ground{btVector3(2, 0.5f, 2)};
    btBoxShape bar{btVector3(0.6f, 0.05f, 0.05f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies; // the ground, the bar, then the balls
    std::vector<bool> inWorld;
    btRigidBody* kinematic = nullptr; // the bar

    BallHeapWorld() = default;
    BallHeapWorld(const BallHeapWorld&) = delete;
    BallHeapWorld& operator=(const BallHeapWorld&) = delete;
    ~BallHeapWorld() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (inWorld[i]) {
                world->removeRigidBody(bodies[i].get());
            }
        }
    }

    /// The world on `broadphase`, with the ground, the bar and `balls` balls stacked loosely.
    void Build(int balls) {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        Add(0, &ground, btVector3(0, -0.5f, 0));
        kinematic = Add(0, &bar, btVector3(-0.8f, 0.1f, 0));
        kinematic->setCollisionFlags(kinematic->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        kinematic->setActivationState(DISABLE_DEACTIVATION);
        for (int i = 0; i < balls; ++i) {
            const btVector3 at(-0.2f + 0.07f * (i % 6), 0.05f + 0.09f * (i / 18),
                               -0.1f + 0.07f * ((i / 6) % 3));
            Add(1, &ball, at + btVector3(0.003f * (i % 5), 0, 0.002f * (i % 7)));
        }
    }
    btRigidBody* Add(btScalar mass, btCollisionShape* shape, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        inWorld.push_back(true);
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    /// A body's place in `bodies`; -1 for none of them.
    int IndexOf(const void* object) const {
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (bodies[i].get() == object) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    /// Step `i`: the bar a little further through the heap, then a fixed step.
    void Step(int i) {
        btTransform t = kinematic->getWorldTransform();
        t.setOrigin(btVector3(-0.8f + 0.02f * i, 0.1f, 0));
        kinematic->setWorldTransform(t);
        world->stepSimulation(1.0f / 50, 0, 1.0f / 50);
    }
};

/// Whether two poses are the same float for float.
inline bool SameBits(const btTransform& a, const btTransform& b) {
    btTransformFloatData fa, fb;
    a.serializeFloat(fa);
    b.serializeFloat(fb);
    return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

} // namespace engine::test

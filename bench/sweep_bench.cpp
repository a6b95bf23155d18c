// The CCD sweeps' search of the broadphase, alone: the loose balls of PhysicsStep's scene (and of
// its copies side by side, as Scale builds them) after they have fallen for half a second, each
// looking up the leaves its swept box meets.
//
// SweepSearch/walk/N: one walk of the broadphase trees for each ball, as a sweep made alone does.
// SweepSearch/batch/N: every ball's box looked up together, as a step's pass of sweeps does.
// One iteration = every ball's box once. Counter: seconds a box.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/detail/SweptWorld.h"

namespace {

// One unit of scale holds 5 x 18 x 26 = 2,340 kinematic balls and 450 loose ones; scale 16 makes
// that 37,440 and 7,200.
constexpr int kEnemies = 5;
constexpr int kJoints = 18;
constexpr int kBallsPerJoint = 26;
constexpr int kLoose = 450;
constexpr btScalar kRadius = 0.04f;
constexpr btScalar kDt = 0.02f;

struct Scene {
    // These Bullet globals are process-wide. The member initializers read them before the
    // constructor body changes them, so the destructor can put them back.
    btScalar savedMargin = gDbvtMargin, savedThreshold = gContactBreakingThreshold;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btDbvtBroadphase> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<engine::detail::SweptWorld> world;
    btSphereShape ball{kRadius};
    std::unique_ptr<btBoxShape> ground;
    std::vector<std::unique_ptr<btCompoundShape>> joints;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> loose;
    std::vector<std::pair<btVector3, btVector3>> boxes;

    // Zero mass keeps the inertia at zero and makes a static body. The body borrows its shape, so
    // the shape must outlive it. The returned reference stays valid as the vector grows, because
    // each body has its own allocation.
    btRigidBody& Add(btScalar mass, btCollisionShape& shape, const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape.calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = pose;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world->addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    explicit Scene(int scale) {
        // The engine's broadphase sizes for its small balls.
        gDbvtMargin = 0.005f;
        gContactBreakingThreshold = 0.005f;
        broadphase = std::make_unique<btDbvtBroadphase>();
        // Pairs are then found in one pass per step instead of at each insertion or move.
        broadphase->m_deferedcollide = true;
        world = std::make_unique<engine::detail::SweptWorld>(&dispatcher, broadphase.get(), &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        // Lengthens the ground to match the copies: scale 16 gives 45, so the ground runs from z
        // -20 to 65 and its top stays at y 0.
        const btScalar rows = 3.0f * static_cast<btScalar>(scale - 1);
        ground = std::make_unique<btBoxShape>(btVector3(20, 0.5f, 20 + 0.5f * rows));
        Add(0, *ground, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0.5f * rows)));
        for (int e = 0; e < kEnemies * scale; ++e) {
            const btScalar row = 3.0f * static_cast<btScalar>(e / kEnemies);
            // Five enemies to a row, rows 3 apart. Enemy 7 lands at x 0, z 6 + 1 + 3 = 10. As five
            // is odd, the stagger flips from one row to the next.
            const btVector3 root(-4.0f + 2.0f * static_cast<btScalar>(e % kEnemies), 0, 6.0f + (e % 2) + row);
            for (int j = 0; j < kJoints; ++j) {
                joints.push_back(std::make_unique<btCompoundShape>());
                for (int b = 0; b < kBallsPerJoint; ++b) {
                    // Rings of nine: balls 0 to 17 fill two, and the last eight leave a gap in the
                    // third.
                    const int ring = b / 9, k = b % 9;
                    const btScalar a = 6.2831853f * static_cast<btScalar>(k) / 9.0f;
                    joints.back()->addChildShape(
                        btTransform(btQuaternion::getIdentity(),
                                    btVector3(0.09f * std::cos(a), 0.07f * ring, 0.09f * std::sin(a))),
                        &ball);
                }
                const btVector3 offset(0.25f * std::sin(j * 1.3f), 0.1f * j, 0.1f * std::cos(j * 0.7f));
                btRigidBody& body =
                    Add(0, *joints.back(), btTransform(btQuaternion::getIdentity(), root + offset));
                body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                // Adding a static body puts it to sleep; this keeps the joint active, so its box
                // is still refreshed with the forced update off.
                body.setActivationState(DISABLE_DEACTIVATION);
            }
        }
        for (int i = 0; i < kLoose * scale; ++i) {
            const btScalar row = 3.0f * static_cast<btScalar>(i / kLoose);
            // Blocks of 10 x 9 x 5 balls. Ball 449 gets x 9, z 8, y 4; ball 450 starts the next
            // block, 3 further on. The 0.11 spacing exceeds the 0.08 diameter, so none overlap at
            // the start.
            const int x = i % 10, z = (i / 10) % 9, y = (i % kLoose) / 90;
            btRigidBody& body =
                Add(0.01f, ball,
                    btTransform(btQuaternion::getIdentity(),
                                btVector3(-6.0f + 0.11f * x, 0.6f + 0.11f * y, 3.0f + 0.11f * z + row)));
            // Sweeping starts above 0.02 of motion in a step, which is 1 m/s at this step length.
            body.setCcdMotionThreshold(kRadius * 0.5f);
            body.setCcdSweptSphereRadius(kRadius * 0.8f);
            loose.push_back(&body);
        }
        // With zero substeps, each call advances exactly kDt, so 25 calls make 0.5 s.
        for (int i = 0; i < 25; ++i) {
            world->stepSimulation(kDt, 0, kDt);
        }
        // Each ball's box as its next step's sweep would make it.
        for (btRigidBody* body : loose) {
            const btVector3 from = body->getWorldTransform().getOrigin();
            const btVector3 to = from + body->getLinearVelocity() * kDt;
            const btScalar r = body->getCcdSweptSphereRadius();
            btVector3 lo = from, hi = from;
            lo.setMin(to);
            hi.setMax(to);
            // Taking the minimum and maximum per axis keeps the box ordered whatever the
            // direction. A ball falling at 4 m/s moves 0.08, so its box is 0.08 + 2 x 0.032 =
            // 0.144 tall.
            boxes.emplace_back(lo - btVector3(r, r, r), hi + btVector3(r, r, r));
        }
    }
    // Bodies are declared after the world and so are destroyed first; they must leave it here
    // while both still exist.
    ~Scene() {
        for (auto& b : bodies) {
            world->removeRigidBody(b.get());
        }
        gDbvtMargin = savedMargin;
        gContactBreakingThreshold = savedThreshold;
    }
    // The dispatcher, world and bodies hold addresses of this object's own members, so it must
    // stay where it was built.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
};

// The inverted rate is time divided by boxes times iterations: 450 boxes in 90 microseconds would
// show 0.2 microseconds.
void Finish(benchmark::State& state, const Scene& scene) {
    state.counters["s_per_box"] =
        benchmark::Counter(static_cast<double>(scene.boxes.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Walk(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& [lo, hi] : scene.boxes) {
            // Summing the sizes gives each search a used result, so the compiler can't drop it.
            found += scene.world->Candidates(lo, hi).size();
        }
        benchmark::DoNotOptimize(found);
    }
    Finish(state, scene);
}

void Batch(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const engine::detail::BoxSearch& search = scene.world->CandidatesOf(scene.boxes);
        // Index 0 exists because even scale 1 has 450 boxes.
        benchmark::DoNotOptimize(search.Found(0).data());
    }
    Finish(state, scene);
}

} // namespace

BENCHMARK(Walk)->Name("SweepSearch/walk")->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch)->Name("SweepSearch/batch")->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

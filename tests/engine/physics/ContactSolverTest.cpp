/*
 * Runs the same ball heap through two Bullet worlds, one with the engine's contact solver and one
 * with Bullet's sequential impulse solver, and requires identical results down to the last bit. A
 * case picks one variation, builds both worlds from it and steps them in lockstep, comparing
 * iteration counts and residuals as it goes. After the last step it compares the poses and
 * velocities of bodies at the same index, so both worlds must add bodies in the same order. The
 * engine solver's own counters then show which solver did the work, since equal results alone
 * would not reveal that Bullet's code had produced them.
 */
#include "engine/physics/detail/ContactSolver.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

// A heap of balls dropped on a box and on each other beside a kinematic bar that sweeps through
// them: contacts, friction, resting and sliding, bodies that push and bodies that cannot move.
struct Heap {
    enum class Extra {
        None,
        RollingFriction,
        Joint,
        Interleaved,
        RandomOrder,
        Bouncy,                // some balls with restitution
        NoWarmStart,           // every solve from zero impulses
        FixedFriction,         // friction directions that do not follow the sliding
        TwoFrictionDirections, // a second friction row a contact
        AnisotropicFriction,   // some balls rub more one way than another
    };

    // Declaration order matters: the world holds raw pointers to the dispatcher, broadphase and
    // solver, so it is declared after them and destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btSphereShape ball{0.04f};
    btBoxShape ground{btVector3(2, 0.5f, 2)};
    btBoxShape bar{btVector3(0.6f, 0.05f, 0.05f)};
    // The ground is at 0, the bar at 1 and the balls from 2 on.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btPoint2PointConstraint> joint;
    btRigidBody* kinematic = nullptr;

    Heap(bool own, Extra extra) {
        if (own) {
            solver = std::make_unique<detail::ContactSolver>();
        } else {
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        }
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        if (extra == Extra::Interleaved) {
            world->getSolverInfo().m_solverMode |= SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
        }
        if (extra == Extra::RandomOrder) {
            world->getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER;
        }
        // Warm starting is part of Bullet's default mode, so this variation clears a bit where the
        // others set one.
        if (extra == Extra::NoWarmStart) {
            world->getSolverInfo().m_solverMode &= ~SOLVER_USE_WARMSTARTING;
        }
        if (extra == Extra::FixedFriction) {
            world->getSolverInfo().m_solverMode |= SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;
        }
        if (extra == Extra::TwoFrictionDirections) {
            world->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        }
        // The box is half a unit high either side of its centre, so its top lies at y = 0 and the
        // lowest balls, of radius 0.04 at y = 0.05, start just above it.
        Add(0, &ground, btVector3(0, -0.5f, 0));
        kinematic = Add(0, &bar, btVector3(-0.8f, 0.1f, 0));
        kinematic->setCollisionFlags(kinematic->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips sleeping bodies when it works out kinematic velocities, so the bar has to
        // stay awake to push.
        kinematic->setActivationState(DISABLE_DEACTIVATION);
        for (int i = 0; i < 60; ++i) {
            // Six balls along x, three rows along z, 18 to a layer. Ball 25 gets x = -0.2 + 0.07,
            // y = 0.05 + 0.09 and z = -0.1 + 0.07. The 0.07 spacing is less than the 0.08
            // diameter, so neighbours in a layer touch from the first step.
            const btVector3 at(-0.2f + 0.07f * (i % 6), 0.05f + 0.09f * (i / 18),
                               -0.1f + 0.07f * ((i / 6) % 3));
            btRigidBody* b = Add(1, &ball, at + btVector3(0.003f * (i % 5), 0, 0.002f * (i % 7)));
            b->setFriction(0.6f);
            if (extra == Extra::RollingFriction && i % 4 == 0) {
                b->setRollingFriction(0.01f);
            }
            // Bullet multiplies the restitution of the two bodies and the ground keeps the default
            // of zero, so only contacts between two of these balls bounce.
            if (extra == Extra::Bouncy && i % 3 == 0) {
                b->setRestitution(0.7f);
            }
            if (extra == Extra::AnisotropicFriction && i % 5 == 0) {
                b->setAnisotropicFriction(btVector3(1, 0.2f, 0.5f));
            }
        }
        if (extra == Extra::Joint) {
            // Joins the first two balls, neighbours along x, at pivots one radius from each centre
            // on the sides that face each other.
            joint = std::make_unique<btPoint2PointConstraint>(*bodies[2], *bodies[3], btVector3(0.04f, 0, 0),
                                                              btVector3(-0.04f, 0, 0));
            world->addConstraint(joint.get());
        }
    }
    // The joint goes first because it refers to two of the bodies, and the bodies leave while the
    // world still exists, as they are freed before it.
    ~Heap() {
        if (joint) {
            world->removeConstraint(joint.get());
        }
        for (auto& b : bodies) {
            world->removeRigidBody(b.get());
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
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    // The position comes from the step number, not from the last pose, so both worlds get the same
    // floats. Moving 0.02 in a step of 0.02 seconds gives the bar a speed of 1. Zero substeps
    // makes Bullet advance exactly once by the time given.
    void Step(int i) {
        btTransform t = kinematic->getWorldTransform();
        t.setOrigin(btVector3(-0.8f + 0.02f * i, 0.1f, 0));
        kinematic->setWorldTransform(t);
        world->stepSimulation(1.0f / 50, 0, 1.0f / 50);
    }
};

// Compares x, y and z only, leaving out the unused fourth float. Unlike ==, it tells 0 from -0.
bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

TEST(ContactSolverTest, BodiesComeOutBitForBitAsBulletsOwnSolverLeavesThem) {
    struct Case {
        const char* what;
        Heap::Extra extra;
        enum Who { Own, Bullets, Both };
        Who rows;   // who solves the steps' iterations
        Who setups; // who sets up the manifolds' rows
    };
    const Case cases[] = {
        {"contacts and friction", Heap::Extra::None, Case::Own, Case::Own},
        {"rolling friction: Bullet's while it rolls", Heap::Extra::RollingFriction, Case::Both, Case::Both},
        {"a joint: Bullet's where it holds", Heap::Extra::Joint, Case::Both, Case::Own},
        {"friction interleaved: Bullet's iterations", Heap::Extra::Interleaved, Case::Bullets, Case::Own},
        {"random order: Bullet's iterations", Heap::Extra::RandomOrder, Case::Bullets, Case::Own},
        {"restitution", Heap::Extra::Bouncy, Case::Own, Case::Own},
        {"no warm start", Heap::Extra::NoWarmStart, Case::Own, Case::Own},
        {"fixed friction directions", Heap::Extra::FixedFriction, Case::Own, Case::Own},
        {"two friction directions: Bullet's set-up", Heap::Extra::TwoFrictionDirections, Case::Own,
         Case::Bullets},
        {"anisotropic friction: Bullet's set-up where it rubs", Heap::Extra::AnisotropicFriction, Case::Own,
         Case::Both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heap bullet(false, c.extra);
        Heap own(true, c.extra);
        // Both solvers shuffle their rows from this seed, so without equal seeds the orders would
        // differ and so would the results.
        if (c.extra == Heap::Extra::RandomOrder) {
            bullet.solver->setRandSeed(7);
            own.solver->setRandSeed(7);
        }
        // Each step's last solve also ends after as many iterations with the same residual (the
        // residual decides when a solve may stop early).
        int residualsDiffering = 0;
        for (int i = 0; i < 80; ++i) {
            bullet.Step(i);
            own.Step(i);
            const btSolverAnalyticsData& a = bullet.solver->m_analyticsData;
            const btSolverAnalyticsData& b = own.solver->m_analyticsData;
            if (a.m_numIterationsUsed != b.m_numIterationsUsed ||
                std::memcmp(&a.m_remainingLeastSquaresResidual, &b.m_remainingLeastSquaresResidual,
                            sizeof(double)) != 0) {
                ++residualsDiffering;
            }
        }
        EXPECT_EQ(residualsDiffering, 0);
        ASSERT_EQ(bullet.bodies.size(), own.bodies.size());
        int differing = 0;
        for (size_t i = 0; i < bullet.bodies.size(); ++i) {
            const btRigidBody& a = *bullet.bodies[i];
            const btRigidBody& b = *own.bodies[i];
            const btMatrix3x3& ra = a.getWorldTransform().getBasis();
            const btMatrix3x3& rb = b.getWorldTransform().getBasis();
            if (!SameBits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()) ||
                !SameBits(ra[0], rb[0]) || !SameBits(ra[1], rb[1]) || !SameBits(ra[2], rb[2]) ||
                !SameBits(a.getLinearVelocity(), b.getLinearVelocity()) ||
                !SameBits(a.getAngularVelocity(), b.getAngularVelocity())) {
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        // The heap really is in contact, settling and pushed by the bar.
        EXPECT_GT(own.dispatcher.getNumManifolds(), 40);
        // The cast holds because this heap was built with own set to true.
        const auto& solver = static_cast<detail::ContactSolver&>(*own.solver);
        const long ownIterations = solver.OwnIterations();
        // Each counter must be positive exactly when its solver is expected to set up rows. For
        // two friction directions that means none by the engine and some by Bullet, while the
        // iterations are still the engine's.
        EXPECT_EQ(solver.OwnSetups() > 0, c.setups != Case::Bullets);
        EXPECT_EQ(solver.BulletSetups() > 0, c.setups != Case::Own);
        // Both has no check here, as the split depends on how the heap moves. Own asks for more
        // than 400 iterations, an average above five a step.
        if (c.rows == Case::Own) {
            EXPECT_GT(ownIterations, 80 * 5);
        } else if (c.rows == Case::Bullets) {
            EXPECT_EQ(ownIterations, 0);
        }
    }
}

} // namespace
} // namespace engine

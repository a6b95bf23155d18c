// The game's heaviest physics frame: five enemies of ~460 small kinematic balls hung on ~18
// animated joints each, one box cast through them, and 450 loose dynamic balls with continuous
// collision detection. Each case is timed against the same work written directly on Bullet.
//
// PhysicsStep/*: one iteration = kSteps physics steps from a fresh scene (scene building is not
// timed); the loose balls fall on the ground beside the enemies. HeavyScene/*: the same, but the
// loose balls are the burst of a shot falling from above onto the walking enemies, so every step
// has ball-on-enemy contacts. Every variant uses the same scene objects, whose joint nodes move
// every step:
//   engine:       collider and rigid body components, the World's physics system step (push
//                 moved nodes, step, write dynamic poses back, triggers);
//   bullet:       raw Bullet as a Bullet expert writes it (see ExpertNodeScene): one kinematic
//                 compound per joint, posed from the joint's node each step, the loose balls'
//                 poses written back to their nodes;
//   bullet_naive: raw Bullet the plain way: one kinematic collision object per ball, posed from
//                 its node's world matrix each step, Bullet's default margins and algorithms;
//   bullet_naive_axis_sweep: the same on Bullet's sweep-and-prune broadphase.
// Each scene's Step is kept out of line, so that instructions can be counted for the steps alone
// where wall time is too noisy: valgrind --tool=callgrind --toggle-collect='*Scene::Step*'.
// PhysicsWorldStep/engine: the physics world alone, without scene objects (one SetPose per joint).
// BoxCast/*: the shot's cast through the standing crowd, every hit, against the expert and the
// plain raw scenes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

#include "bench/RawBullet.h"

namespace {

using engine::Quat;
using engine::Vec3;

constexpr int kEnemies = 5;
constexpr int kJoints = 18;
constexpr int kBallsPerJoint = 26; // 5 x 18 x 26 = 2,340 balls
constexpr int kLoose = 450;
constexpr float kBallRadius = 0.04f;
constexpr int kSteps = 50;
constexpr float kDt = 0.02f;
constexpr int kEnemyBody = 8;

struct Joint {
    int enemy;
    Vec3 offset;                 // from the enemy's root
    std::vector<Vec3> ballLocal; // balls around the joint
};

struct Scene {
    // The ground box: 40 m square under the first row, 3 m longer for every row after it.
    Vec3 groundCentre{0.0f, -0.5f, 0.0f};
    Vec3 groundHalf{20.0f, 0.5f, 20.0f};
    std::vector<Vec3> enemyRoots;
    std::vector<Joint> joints;
    std::vector<Vec3> loose;
};

// `scale` times the shipped level: kEnemies enemies and kLoose loose balls a row, rows 3 m apart,
// on a ground that grows with the rows, so that every row is the same scene moved along (a copy
// of the level is a copy of its floor too: rows past the first ground's far edge would otherwise
// see their loose balls fall for ever, a different and dearer scene a ball).
// `heavy`: the loose balls start in a cloud above each enemy's path instead of beside them.
Scene MakeScene(int scale, bool heavy) {
    Scene s;
    const float rowsBeyond = 3.0f * static_cast<float>(scale - 1);
    s.groundHalf.z += 0.5f * rowsBeyond;
    s.groundCentre.z += 0.5f * rowsBeyond;
    for (int e = 0; e < kEnemies * scale; ++e) {
        const float row = 3.0f * static_cast<float>(e / kEnemies);
        s.enemyRoots.push_back(Vec3(-4.0f + 2.0f * (e % kEnemies), 0.0f, 6.0f + (e % 2) + row));
        for (int j = 0; j < kJoints; ++j) {
            Joint joint;
            joint.enemy = e;
            joint.offset = Vec3(0.25f * std::sin(j * 1.3f), 0.1f * j, 0.1f * std::cos(j * 0.7f));
            for (int b = 0; b < kBallsPerJoint; ++b) {
                int ring = b / 9, k = b % 9;
                float a = 6.2831853f * k / 9.0f;
                joint.ballLocal.push_back(Vec3(0.09f * std::cos(a), 0.07f * ring, 0.09f * std::sin(a)));
            }
            s.joints.push_back(std::move(joint));
        }
    }
    for (int i = 0; i < kLoose * scale; ++i) {
        const float row = 3.0f * static_cast<float>(i / kLoose);
        if (heavy) {
            // 90 balls over each enemy (5 x 6 x 3, 9 cm apart), where its head will be 0.2 s on.
            const int bx = i % 5, bz = (i / 5) % 6, by = (i / 30) % 3;
            const Vec3 root = s.enemyRoots[static_cast<size_t>(i / 90)];
            s.loose.push_back(root + Vec3(-0.18f + 0.09f * bx, 2.0f + 0.09f * by, -0.325f + 0.09f * bz));
        } else {
            int x = i % 10, z = (i / 10) % 9, y = (i % kLoose) / 90;
            s.loose.push_back(Vec3(-6.0f + 0.11f * x, 0.6f + 0.11f * y, 3.0f + 0.11f * z + row));
        }
    }
    return s;
}

// Where a joint is at time t: the enemy walks towards the player and its joints sway.
void JointPose(const Scene& s, const Joint& j, size_t index, float t, Vec3& pos, Quat& rot) {
    Vec3 root = s.enemyRoots[j.enemy] + Vec3(0.0f, 0.0f, -0.5f * t);
    float phase = t * 4.0f + index * 0.3f;
    rot = engine::EulerToQuat(Vec3(20.0f * std::sin(phase), 10.0f * std::cos(phase), 0.0f));
    pos = root + j.offset + Vec3(0.02f * std::sin(phase), 0.0f, 0.0f);
}

// ---------------------------------------------------------------- engine
struct EngineScene {
    engine::PhysicsWorld world;
    std::vector<engine::BodyId> groups; // one body per joint, its balls as shapes
    explicit EngineScene(const Scene& s) {
        engine::BodySettings ground;
        engine::BodyId g = world.CreateBody(ground);
        engine::ShapeSettings box;
        box.kind = engine::ShapeKind::Box;
        box.halfExtents = s.groundHalf;
        box.localPosition = s.groundCentre;
        world.AddShape(g, box);
        for (size_t i = 0; i < s.joints.size(); ++i) {
            engine::BodySettings bs;
            bs.layer = kEnemyBody;
            JointPose(s, s.joints[i], i, 0.0f, bs.position, bs.rotation);
            engine::BodyId body = world.CreateBody(bs);
            for (const Vec3& local : s.joints[i].ballLocal) {
                engine::ShapeSettings sphere;
                sphere.radius = kBallRadius;
                sphere.localPosition = local;
                world.AddShape(body, sphere);
            }
            groups.push_back(body);
        }
        for (const Vec3& p : s.loose) {
            engine::BodySettings bs;
            bs.kind = engine::BodyKind::Dynamic;
            bs.position = p;
            bs.continuous = true;
            engine::BodyId body = world.CreateBody(bs);
            engine::ShapeSettings sphere;
            sphere.radius = kBallRadius;
            world.AddShape(body, sphere);
        }
    }
    [[gnu::noinline]] void Step(const Scene& s, float t) {
        for (size_t i = 0; i < groups.size(); ++i) {
            Vec3 pos;
            Quat rot;
            JointPose(s, s.joints[i], i, t, pos, rot);
            world.SetPose(groups[i], pos, rot);
        }
        world.Step();
    }
};

// ---------------------------------------------------------------- raw Bullet
btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
btQuaternion Bt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}

// Written the plain way: Bullet's defaults everywhere (its process-wide margins restored to them
// while the scene lives), one kinematic collision object per ball, GJK for balls on boxes.
struct BulletScene {
    bench::RawBulletGlobals globals{bench::kBulletDefaultLeafMargin, bench::kBulletDefaultContactThreshold};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btBroadphaseInterface> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btSphereShape ball{kBallRadius};
    std::unique_ptr<btBoxShape> groundShape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::pair<size_t, btCollisionObject*>> balls; // joint index, object

    BulletScene(const Scene& s, bool sweepAndPrune) {
        if (sweepAndPrune) {
            broadphase =
                std::make_unique<btAxisSweep3>(btVector3(-100, -100, -100), btVector3(100, 100, 100));
        } else {
            broadphase = std::make_unique<btDbvtBroadphase>();
        }
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        // Layer masks: everything collides except EnemyBody with EnemyBody.
        const int all = -1;
        const int enemyBody = 1 << kEnemyBody;
        {
            groundShape = std::make_unique<btBoxShape>(Bt(s.groundHalf));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, groundShape.get());
            info.m_startWorldTransform.setOrigin(Bt(s.groundCentre));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get(), 1, all);
        }
        for (size_t i = 0; i < s.joints.size(); ++i) {
            for (size_t b = 0; b < s.joints[i].ballLocal.size(); ++b) {
                auto obj = std::make_unique<btCollisionObject>();
                obj->setCollisionShape(&ball);
                obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                obj->setActivationState(DISABLE_DEACTIVATION);
                world->addCollisionObject(obj.get(), enemyBody, all & ~enemyBody);
                balls.push_back({i, obj.get()});
                objects.push_back(std::move(obj));
            }
        }
        Pose(s, 0.0f);
        for (const Vec3& p : s.loose) {
            btVector3 inertia;
            ball.calculateLocalInertia(1.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &ball, inertia);
            info.m_startWorldTransform.setOrigin(Bt(p));
            auto body = std::make_unique<btRigidBody>(info);
            body->setCcdMotionThreshold(kBallRadius * 0.5f);
            body->setCcdSweptSphereRadius(kBallRadius * 0.8f);
            world->addRigidBody(body.get(), 1, all);
            bodies.push_back(std::move(body));
        }
    }
    ~BulletScene() {
        for (auto& o : objects) {
            world->removeCollisionObject(o.get());
        }
        for (auto& b : bodies) {
            world->removeRigidBody(b.get());
        }
    }
    void Pose(const Scene& s, float t) {
        size_t current = SIZE_MAX;
        btTransform joint = btTransform::getIdentity();
        for (size_t k = 0; k < balls.size(); ++k) {
            auto [j, obj] = balls[k];
            if (j != current) {
                Vec3 pos;
                Quat rot;
                JointPose(s, s.joints[j], j, t, pos, rot);
                joint = btTransform(Bt(rot), Bt(pos));
                current = j;
            }
            size_t b = k - (k / kBallsPerJoint) * kBallsPerJoint;
            obj->setWorldTransform(joint *
                                   btTransform(btQuaternion::getIdentity(), Bt(s.joints[j].ballLocal[b])));
        }
    }
    [[gnu::noinline]] void Step(const Scene& s, float t) {
        Pose(s, t);
        world->stepSimulation(kDt, 0, kDt);
    }
};

struct AllHits : btCollisionWorld::ConvexResultCallback {
    std::vector<std::pair<float, const btCollisionObject*>> hits;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits.push_back({r.m_hitFraction, r.m_hitCollisionObject});
        return m_closestHitFraction;
    }
};

// ---------------------------------------------------------------- scene objects
// Enemies as the game builds them: root, joints, a "BallParent" under each joint, balls under it.
struct NodeScene {
    std::unique_ptr<engine::World> world;
    std::vector<engine::Transform> roots;
    std::vector<engine::Transform> joints;
    std::vector<std::vector<engine::Transform>> balls; // per joint
    std::vector<engine::Transform> loose;

    NodeScene(const Scene& s, bool components) : world(std::make_unique<engine::World>()) {
        engine::World& w = *world;
        for (size_t e = 0; e < s.enemyRoots.size(); ++e) {
            engine::GameObject root = w.CreateObject("Enemy");
            root.transform().SetPosition(s.enemyRoots[e]);
            roots.push_back(root.transform());
        }
        for (size_t i = 0; i < s.joints.size(); ++i) {
            const Joint& j = s.joints[i];
            engine::GameObject joint = w.CreateObject("Joint", roots[j.enemy]);
            joint.transform().SetLocalPosition(j.offset);
            engine::GameObject holder = w.CreateObject("BallParent", joint.transform());
            joints.push_back(joint.transform());
            balls.emplace_back();
            for (const Vec3& local : j.ballLocal) {
                engine::GameObject ball = w.CreateObject("Ball", holder.transform());
                ball.transform().SetLocalPosition(local);
                ball.SetLayer(kEnemyBody);
                if (components) {
                    ball.AddComponent<engine::SphereCollider>()->radius = kBallRadius;
                }
                balls.back().push_back(ball.transform());
            }
        }
        for (const Vec3& p : s.loose) {
            engine::GameObject ball = w.CreateObject("Loose");
            ball.transform().SetPosition(p);
            if (components) {
                ball.AddComponent<engine::SphereCollider>()->radius = kBallRadius;
                auto* rb = ball.AddComponent<engine::Rigidbody>();
                rb->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
            }
            loose.push_back(ball.transform());
        }
        if (components) {
            engine::GameObject ground = w.CreateObject("Ground");
            ground.transform().SetPosition(s.groundCentre);
            ground.AddComponent<engine::BoxCollider>()->size = 2.0f * s.groundHalf;
        }
    }
    // The animator's part: the enemies walk and their joints sway.
    void Animate(const Scene& s, float t) {
        for (size_t e = 0; e < roots.size(); ++e) {
            roots[e].SetPosition(s.enemyRoots[e] + Vec3(0.0f, 0.0f, -0.5f * t));
        }
        for (size_t i = 0; i < joints.size(); ++i) {
            float phase = t * 4.0f + i * 0.3f;
            joints[i].SetLocalRotation(
                engine::EulerToQuat(Vec3(20.0f * std::sin(phase), 10.0f * std::cos(phase), 0.0f)));
        }
    }
};

struct EngineNodeScene {
    const Scene& scene;
    NodeScene nodes;
    engine::PhysicsSystem* physics;
    // The colliders are placed in the physics world while the scene is built, as the raw scenes
    // make their bodies in their constructors: the steps time the same work on every side.
    explicit EngineNodeScene(const Scene& s)
        : scene(s), nodes(s, true), physics(nodes.world->GetSystem<engine::PhysicsSystem>()) {
        physics->Sync();
    }
    [[gnu::noinline]] void Step(const Scene& s, float t) {
        nodes.Animate(s, t);
        physics->OnPhysicsStep(kDt);
    }
};

// Raw Bullet on the same nodes: every ball posed from its node each step.
struct BulletNodeScene {
    NodeScene nodes;
    BulletScene bullet;
    BulletNodeScene(const Scene& s, bool sweepAndPrune) : nodes(s, false), bullet(s, sweepAndPrune) {}
    [[gnu::noinline]] void Step(const Scene& s, float t) {
        nodes.Animate(s, t);
        size_t k = 0;
        for (const auto& joint : nodes.balls) {
            for (const engine::Transform& ball : joint) {
                const engine::Mat4& m = ball.localToWorldMatrix();
                btMatrix3x3 basis(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
                                  m[2][2]);
                bullet.balls[k++].second->setWorldTransform(
                    btTransform(basis, btVector3(m[3][0], m[3][1], m[3][2])));
            }
        }
        bullet.world->stepSimulation(kDt, 0, kDt);
        // Bodies after the ground: the loose balls, in creation order.
        for (size_t i = 0; i < nodes.loose.size(); ++i) {
            btRigidBody* body = bullet.bodies[i + 1].get();
            if (!body->isActive()) {
                continue;
            }
            const btTransform& tr = body->getWorldTransform();
            btQuaternion q = tr.getRotation();
            nodes.loose[i].SetPosition(Vec3(tr.getOrigin().x(), tr.getOrigin().y(), tr.getOrigin().z()));
            nodes.loose[i].SetRotation(Quat(q.w(), q.x(), q.y(), q.z()));
        }
    }
};

// Raw Bullet as an expert writes the same scene. A fair competitor knows that the balls of one
// joint never move against each other, so each joint is one kinematic body with a compound of its
// balls (a rigid cluster: one broadphase leaf and one pose a step instead of 26), posed from the
// joint's node; it sizes the broadphase padding and contact threshold for 4 cm balls, registers
// the closed-form sphere-box algorithm for the balls on the ground, gives the bodies the game's
// friction and damping, keeps the enemies' balls out of pairs with each other by filter group and
// mask (the same layers as the engine), and reads the loose balls back into their nodes. Each
// compound keeps Bullet's tree over its balls, and the broadphase pairs moved leaves once a step
// (both measured faster here than without).
struct ExpertNodeScene {
    NodeScene nodes;
    bench::ExpertBullet bullet;
    std::vector<btRigidBody*> joints; // one per joint node
    std::vector<btRigidBody*> loose;  // one per loose node

    explicit ExpertNodeScene(const Scene& s) : nodes(s, false) {
        // Moved leaves paired once a step by one pass of the moving tree, rather than a search of
        // both trees per leaf as it moves (every joint moves every step).
        bullet.broadphase.m_deferedcollide = true;
        const int all = -1;
        const int enemyBody = 1 << kEnemyBody;
        auto* ground = bullet.MakeShape<btBoxShape>(Bt(s.groundHalf));
        bullet.Static(ground, btTransform(btQuaternion::getIdentity(), Bt(s.groundCentre)), 1, all);
        auto* ball = bullet.MakeShape<btSphereShape>(kBallRadius);
        for (size_t i = 0; i < s.joints.size(); ++i) {
            auto* compound =
                bullet.MakeShape<btCompoundShape>(true, static_cast<int>(s.joints[i].ballLocal.size()));
            for (const Vec3& local : s.joints[i].ballLocal) {
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), Bt(local)), ball);
            }
            joints.push_back(bullet.Kinematic(compound, JointWorld(i), enemyBody, all & ~enemyBody));
        }
        for (const Vec3& p : s.loose) {
            loose.push_back(bullet.Ball(ball, Bt(p), 1, all));
        }
    }
    btTransform JointWorld(size_t i) const {
        const engine::Mat4& m = nodes.joints[i].localToWorldMatrix();
        btMatrix3x3 basis(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
        return btTransform(basis, btVector3(m[3][0], m[3][1], m[3][2]));
    }
    [[gnu::noinline]] void Step(const Scene& s, float t) {
        nodes.Animate(s, t);
        for (size_t i = 0; i < joints.size(); ++i) {
            joints[i]->setWorldTransform(JointWorld(i));
        }
        bullet.world.stepSimulation(kDt, 0, kDt);
        for (size_t i = 0; i < loose.size(); ++i) {
            if (!loose[i]->isActive()) {
                continue;
            }
            const btTransform& tr = loose[i]->getWorldTransform();
            btQuaternion q = tr.getRotation();
            nodes.loose[i].SetPosition(Vec3(tr.getOrigin().x(), tr.getOrigin().y(), tr.getOrigin().z()));
            nodes.loose[i].SetRotation(Quat(q.w(), q.x(), q.y(), q.z()));
        }
    }
};

const Scene& SceneOf(int scale, bool heavy) {
    static std::vector<std::unique_ptr<Scene>> made(64);
    std::unique_ptr<Scene>& slot = made[static_cast<size_t>(scale * 2 + (heavy ? 1 : 0))];
    if (!slot) {
        slot = std::make_unique<Scene>(MakeScene(scale, heavy));
    }
    return *slot;
}
const Scene& TheScene() {
    return SceneOf(1, false);
}

// One iteration: kSteps steps of a fresh `World` (built untimed) on the scene. Counters: seconds
// a step and, per ball, seconds a step.
// Every case first runs one untimed iteration and frees it, so that the timed ones all start warm:
// the memory the steps take (pairs, manifolds, the solver's arrays) has been touched once, and the
// first timed iteration is like the others. Without it a case that gets one iteration (the big
// scales do at the default time) paid for the first touch of all its memory where a small case
// spread that over a hundred iterations: the same for every side and every size.
template <class World, class... Args>
void RunSteps(benchmark::State& state, const Scene& s, Args... args) {
    auto world = std::make_unique<World>(s, args...);
    for (int i = 1; i <= kSteps; ++i) {
        world->Step(s, i * kDt);
    }
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        world = std::make_unique<World>(s, args...);
        state.ResumeTiming();
        for (int i = 1; i <= kSteps; ++i) {
            world->Step(s, i * kDt);
        }
    }
    world.reset();
    // Seconds per physics step ("4.8m" = 4.8 ms).
    state.counters["s_per_step"] =
        benchmark::Counter(static_cast<double>(kSteps),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    size_t balls = s.loose.size();
    for (const Joint& j : s.joints) {
        balls += j.ballLocal.size();
    }
    state.counters["s_per_ball_step"] =
        benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(balls),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PhysicsStepEngine(benchmark::State& state) {
    RunSteps<EngineNodeScene>(state, TheScene());
}
void PhysicsStepBullet(benchmark::State& state) {
    RunSteps<ExpertNodeScene>(state, TheScene());
}
void PhysicsStepBulletNaive(benchmark::State& state) {
    RunSteps<BulletNodeScene>(state, TheScene(), false);
}
void PhysicsStepBulletNaiveSweepAndPrune(benchmark::State& state) {
    RunSteps<BulletNodeScene>(state, TheScene(), true);
}
void PhysicsWorldStepEngine(benchmark::State& state) {
    RunSteps<EngineScene>(state, TheScene());
}
void HeavySceneEngine(benchmark::State& state) {
    RunSteps<EngineNodeScene>(state, SceneOf(1, true));
}
void HeavySceneBullet(benchmark::State& state) {
    RunSteps<ExpertNodeScene>(state, SceneOf(1, true));
}
void HeavySceneBulletNaive(benchmark::State& state) {
    RunSteps<BulletNodeScene>(state, SceneOf(1, true), false);
}
void ScaleEngine(benchmark::State& state) {
    RunSteps<EngineNodeScene>(state, SceneOf(static_cast<int>(state.range(0)), false));
}
void ScaleBullet(benchmark::State& state) {
    RunSteps<ExpertNodeScene>(state, SceneOf(static_cast<int>(state.range(0)), false));
}

// The cast of a shot: from the camera rig through the crowd of enemies, every hit.
const Vec3 kCastFrom(0.0f, 1.0f, -10.0f);
const Vec3 kCastDir = engine::NormalizedOrZero(Vec3(0.0f, 0.0f, 1.0f));
constexpr float kCastDistance = 100.0f;

void BoxCastEngine(benchmark::State& state) {
    EngineNodeScene scene(TheScene());
    scene.Step(TheScene(), kDt);
    Quat orientation = engine::EulerToQuat(Vec3(0.0f, 30.0f, 0.0f));
    size_t hits = 0;
    for (auto _ : state) {
        auto result = engine::Physics::BoxCastAll(kCastFrom, Vec3(0.1f), orientation, kCastDir, kCastDistance,
                                                  1u << kEnemyBody);
        hits = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}

template <class RawScene, class... Args>
void BoxCastRaw(benchmark::State& state, btCollisionWorld& (*worldOf)(RawScene&), Args... args) {
    RawScene scene(TheScene(), args...);
    scene.Step(TheScene(), kDt);
    btBoxShape box(btVector3(0.1f, 0.1f, 0.1f));
    box.setMargin(0.001f); // sharp corners, as the engine casts
    btQuaternion orientation = Bt(engine::EulerToQuat(Vec3(0.0f, 30.0f, 0.0f)));
    btTransform from(orientation, Bt(kCastFrom));
    btTransform to(orientation, Bt(kCastFrom + kCastDir * kCastDistance));
    size_t hits = 0;
    for (auto _ : state) {
        AllHits cb;
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = 1 << kEnemyBody;
        worldOf(scene).convexSweepTest(&box, from, to, cb, 0.0f);
        std::sort(cb.hits.begin(), cb.hits.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        hits = cb.hits.size();
        benchmark::DoNotOptimize(cb.hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BoxCastBullet(benchmark::State& state) {
    BoxCastRaw<ExpertNodeScene>(state,
                                [](ExpertNodeScene& s) -> btCollisionWorld& { return s.bullet.world; });
}
void BoxCastBulletNaive(benchmark::State& state) {
    BoxCastRaw<BulletNodeScene>(
        state, [](BulletNodeScene& s) -> btCollisionWorld& { return *s.bullet.world; }, false);
}

} // namespace

BENCHMARK(PhysicsStepEngine)->Name("PhysicsStep/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PhysicsStepBullet)->Name("PhysicsStep/bullet")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PhysicsStepBulletNaive)
    ->Name("PhysicsStep/bullet_naive")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(PhysicsStepBulletNaiveSweepAndPrune)
    ->Name("PhysicsStep/bullet_naive_axis_sweep")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(PhysicsWorldStepEngine)
    ->Name("PhysicsWorldStep/engine")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(HeavySceneEngine)->Name("HeavyScene/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HeavySceneBullet)->Name("HeavyScene/bullet")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HeavySceneBulletNaive)
    ->Name("HeavyScene/bullet_naive")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// At least two seconds, as the other stems: at the default half second the biggest scale got a
// single iteration, whose figure moved with whatever else the machine did in that second.
BENCHMARK(ScaleEngine)
    ->Name("Scale/engine")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(ScaleBullet)
    ->Name("Scale/bullet")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BoxCastEngine)->Name("BoxCast/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoxCastBullet)->Name("BoxCast/bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoxCastBulletNaive)->Name("BoxCast/bullet_naive")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

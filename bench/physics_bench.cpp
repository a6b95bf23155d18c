// The game's heaviest physics frame: five enemies of ~460 small kinematic balls hung on ~18
// animated joints each, one box cast through them, and 450 loose dynamic balls with continuous
// collision detection falling on a ground. Each case is timed against the same work written
// directly on Bullet the plain way (one collision object per ball, layers as filter group/mask).
//
// PhysicsStep/*: one iteration = kSteps physics steps from a fresh scene (scene building is not
// timed). Both variants use the same scene objects, whose joint nodes move every step:
//   engine: collider and rigid body components, the World's physics system step (push moved
//           nodes, step, write dynamic poses back, triggers);
//   bullet: one raw collision object per ball, posed from its node's world matrix each step,
//           loose bodies' poses written back to their nodes.
// PhysicsWorldStep/engine: the physics world alone, without scene objects (one SetPose per joint).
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
    std::vector<Vec3> enemyRoots;
    std::vector<Joint> joints;
    std::vector<Vec3> loose;
};

Scene MakeScene() {
    Scene s;
    for (int e = 0; e < kEnemies; ++e) {
        s.enemyRoots.push_back(Vec3(-4.0f + 2.0f * e, 0.0f, 6.0f + (e % 2)));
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
    for (int i = 0; i < kLoose; ++i) {
        int x = i % 10, z = (i / 10) % 9, y = i / 90;
        s.loose.push_back(Vec3(-6.0f + 0.11f * x, 0.6f + 0.11f * y, 3.0f + 0.11f * z));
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
        box.halfExtents = Vec3(20.0f, 0.5f, 20.0f);
        box.localPosition = Vec3(0.0f, -0.5f, 0.0f);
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
    void Step(const Scene& s, float t) {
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

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btBroadphaseInterface> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btSphereShape ball{kBallRadius};
    btBoxShape groundShape{btVector3(20.0f, 0.5f, 20.0f)};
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
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &groundShape);
            info.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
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
    void Step(const Scene& s, float t) {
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
            ground.transform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
            ground.AddComponent<engine::BoxCollider>()->size = Vec3(40.0f, 1.0f, 40.0f);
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
    explicit EngineNodeScene(const Scene& s)
        : scene(s), nodes(s, true), physics(nodes.world->GetSystem<engine::PhysicsSystem>()) {}
    void Step(const Scene& s, float t) {
        nodes.Animate(s, t);
        physics->OnPhysicsStep(kDt);
    }
};

// Raw Bullet on the same nodes: every ball posed from its node each step.
struct BulletNodeScene {
    NodeScene nodes;
    BulletScene bullet;
    BulletNodeScene(const Scene& s, bool sweepAndPrune) : nodes(s, false), bullet(s, sweepAndPrune) {}
    void Step(const Scene& s, float t) {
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

const Scene& TheScene() {
    static const Scene scene = MakeScene();
    return scene;
}

template <class World>
void RunSteps(benchmark::State& state, World& (*make)(std::unique_ptr<World>&)) {
    const Scene& s = TheScene();
    std::unique_ptr<World> holder;
    for (auto _ : state) {
        state.PauseTiming();
        World& w = make(holder);
        state.ResumeTiming();
        for (int i = 1; i <= kSteps; ++i) {
            w.Step(s, i * kDt);
        }
        state.PauseTiming();
        holder.reset();
        state.ResumeTiming();
    }
    // Seconds per physics step ("4.8m" = 4.8 ms).
    state.counters["s_per_step"] =
        benchmark::Counter(static_cast<double>(kSteps),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PhysicsStepEngine(benchmark::State& state) {
    RunSteps<EngineNodeScene>(state, [](std::unique_ptr<EngineNodeScene>& h) -> EngineNodeScene& {
        h = std::make_unique<EngineNodeScene>(TheScene());
        return *h;
    });
}
void PhysicsStepBullet(benchmark::State& state) {
    RunSteps<BulletNodeScene>(state, [](std::unique_ptr<BulletNodeScene>& h) -> BulletNodeScene& {
        h = std::make_unique<BulletNodeScene>(TheScene(), false);
        return *h;
    });
}
void PhysicsStepBulletSweepAndPrune(benchmark::State& state) {
    RunSteps<BulletNodeScene>(state, [](std::unique_ptr<BulletNodeScene>& h) -> BulletNodeScene& {
        h = std::make_unique<BulletNodeScene>(TheScene(), true);
        return *h;
    });
}
void PhysicsWorldStepEngine(benchmark::State& state) {
    RunSteps<EngineScene>(state, [](std::unique_ptr<EngineScene>& h) -> EngineScene& {
        h = std::make_unique<EngineScene>(TheScene());
        return *h;
    });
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

void BoxCastBullet(benchmark::State& state) {
    BulletNodeScene scene(TheScene(), false);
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
        scene.bullet.world->convexSweepTest(&box, from, to, cb, 0.0f);
        std::sort(cb.hits.begin(), cb.hits.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        hits = cb.hits.size();
        benchmark::DoNotOptimize(cb.hits.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}

} // namespace

BENCHMARK(PhysicsStepEngine)->Name("PhysicsStep/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PhysicsStepBullet)->Name("PhysicsStep/bullet")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PhysicsStepBulletSweepAndPrune)
    ->Name("PhysicsStep/bullet_axis_sweep")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(PhysicsWorldStepEngine)
    ->Name("PhysicsWorldStep/engine")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BoxCastEngine)->Name("BoxCast/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoxCastBullet)->Name("BoxCast/bullet")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

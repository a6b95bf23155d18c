// The shot's costs on the real assets.
//
// GenerateFiveEnemies: five enemy prefabs cloned into a scene as a level load would, up to the
//   frame in which every ball body has generated (clone, bodies, ~2,300 balls, their colliders
//   entering the physics world). Counters: balls, bytes per ball (heap growth / balls).
// ShotThroughCrowd: one OpenFire of the red barrel through five red enemies standing in line
//   (box cast plus taking every matching ball). Counter: balls taken per shot.
// ShotSceneFrame: one headless frame (dt = one physics step) of the shot test scene with five
//   walking enemies: animation, kinematic colliders following the joints, the physics step,
//   game components; timed next to the same physics written the plain way on raw Bullet in the
//   same loop: one collision object per collider of the scene (~2,300 kinematic balls, the
//   ground, the rig, the enemies' boxes, loose bodies as rigid bodies), layers as filter group
//   and mask, every kinematic object posed from its node's world matrix each step, the step, the
//   dynamic poses read back (Bullet's default margins restored while it lives). Counters: frame_ms,
//   raw_step_ms and their ratio; max_frame_ms and max_raw_step_ms, the heaviest of each.
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/player/Player.h"

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vec3;
using Vantrok::GameLogic::Enemey;

constexpr float kStep = 0.02f;

bool LoadShotScene(engine::World& world) {
    const int index = engine::Resources::SceneBuildIndex("ShotTest");
    return index >= 0 && world.LoadScene(index, engine::LoadSceneMode::Single);
}

int BallsOf(const std::vector<Enemey*>& enemies) {
    int n = 0;
    for (Enemey* e : enemies) {
        for (auto& b : e->generateBallBodies) {
            if (b) {
                n += static_cast<int>(b->listBallSript.size());
            }
        }
    }
    return n;
}

std::vector<Enemey*> SpawnEnemies(const std::vector<Vec3>& at) {
    GameObject tmpl = engine::Resources::LoadTemplate("Prefabs/Enemies/Enemy");
    std::vector<Enemey*> out;
    for (const Vec3& p : at) {
        GameObject go = engine::Instantiate(tmpl);
        go.transform().SetPosition(p);
        out.push_back(go.GetComponent<Enemey>());
    }
    return out;
}

/// Frames until every spawned enemy has generated (at most a few).
void GenerateAll(engine::World& world, const std::vector<Enemey*>& enemies) {
    for (int i = 0; i < 4; ++i) {
        world.Frame(kStep);
        bool done = true;
        for (Enemey* e : enemies) {
            for (auto& b : e->generateBallBodies) {
                done = done && b && engine::ComponentAccess::Started(*b.Get());
            }
            done = done && !e->generateBallBodies.empty();
        }
        if (done) {
            return;
        }
    }
}

void RemoveSceneEnemies() {
    if (GameObject group = GameObject::Find("Enemies")) {
        for (engine::Transform t : group.transform().children()) {
            engine::Destroy(t.gameObject());
        }
    }
}

const std::vector<Vec3> kCrowd = {{-1.6f, 0, -3}, {-0.8f, 0, -2}, {0, 0, -1}, {0.8f, 0, 0}, {1.6f, 0, 1}};
const std::vector<Vec3> kLine = {{0, 0, -6}, {0, 0, -4.5f}, {0, 0, -3}, {0, 0, -1.5f}, {0, 0, 0}};

void GenerateFiveEnemies(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::World world;
    LoadShotScene(world);
    RemoveSceneEnemies();
    world.Frame(kStep);
    engine::Resources::LoadTemplate("Prefabs/Enemies/Enemy"); // the level's templates are loaded before
    int balls = 0;
    double bytes = 0.0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        std::vector<Enemey*> enemies = SpawnEnemies(kCrowd);
        GenerateAll(world, enemies);
        state.PauseTiming();
        balls = BallsOf(enemies);
        bytes = static_cast<double>(mallinfo2().uordblks - before);
        for (Enemey* e : enemies) {
            engine::Destroy(e->gameObject());
        }
        world.Frame(kStep);
        state.ResumeTiming();
    }
    state.counters["balls"] = balls;
    state.counters["bytes_per_ball"] = balls > 0 ? bytes / balls : 0.0;
}
BENCHMARK(GenerateFiveEnemies)->Unit(benchmark::kMillisecond);

void ShotThroughCrowd(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::World world;
    LoadShotScene(world);
    RemoveSceneEnemies();
    world.Frame(kStep);
    engine::Input::Feed({engine::InputEvent::Kind::PointerMove, engine::Vec2(640, 360), {}});
    Vantrok::GameLogic::Player* player = Mgr::GameMgr::Instance()->player.Get();
    int taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Enemey*> enemies = SpawnEnemies(kLine);
        GenerateAll(world, enemies);
        world.Frame(kStep); // colliders where the joints are
        const int before = BallsOf(enemies);
        state.ResumeTiming();
        player->OpenFire();
        state.PauseTiming();
        taken = before - BallsOf(enemies);
        for (Enemey* e : enemies) {
            engine::Destroy(e->gameObject());
        }
        for (int i = 0; i < 60; ++i) {
            world.Frame(kStep); // the taken balls fly off and go
        }
        state.ResumeTiming();
    }
    state.counters["taken"] = taken;
}
BENCHMARK(ShotThroughCrowd)->Unit(benchmark::kMicrosecond);

// The scene's colliders mirrored one to one into a plain Bullet world.
class RawMirror {
public:
    explicit RawMirror(engine::World& world) {
        gDbvtMargin = kBulletLeafMargin;
        gContactBreakingThreshold = kBulletContactThreshold;
        dynamics_.setGravity(btVector3(0, -9.81f, 0));
        const engine::PhysicsLayers& layers = engine::LayerMask::Table();
        for (engine::Component* c : world.AllLiveComponents()) {
            auto* col = dynamic_cast<engine::Collider*>(c);
            if (col == nullptr || !col->isActiveAndEnabled()) {
                continue;
            }
            engine::Transform t = col->transform();
            const Vec3 scale = t.lossyScale();
            std::unique_ptr<btCollisionShape> shape;
            if (auto* sphere = dynamic_cast<engine::SphereCollider*>(col)) {
                const float s =
                    std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
                shape = std::make_unique<btSphereShape>(sphere->radius * s);
            } else {
                const Vec3 h = 0.5f * glm::abs(static_cast<engine::BoxCollider*>(col)->size * scale);
                shape = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
            }
            const int layer = col->gameObject().layer();
            const int group = static_cast<int>(1u << layer);
            const int mask = static_cast<int>(layers.CollisionMask(layer));
            engine::Rigidbody* rb = col->attachedRigidbody();
            if (rb != nullptr && !rb->isKinematic) {
                btVector3 inertia(0, 0, 0);
                shape->calculateLocalInertia(rb->mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(rb->mass, nullptr, shape.get(), inertia);
                info.m_startWorldTransform = Pose(t, col->center);
                auto body = std::make_unique<btRigidBody>(info);
                if (rb->collisionDetectionMode != engine::CollisionDetectionMode::Discrete) {
                    body->setCcdMotionThreshold(0.5f * kBallRadius);
                    body->setCcdSweptSphereRadius(0.8f * kBallRadius);
                }
                dynamics_.addRigidBody(body.get(), group, mask);
                loose_.push_back(body.get());
                objects_.push_back(std::move(body));
            } else {
                auto obj = std::make_unique<btCollisionObject>();
                obj->setCollisionShape(shape.get());
                obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                       (col->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
                obj->setActivationState(DISABLE_DEACTIVATION);
                obj->setWorldTransform(Pose(t, col->center));
                dynamics_.addCollisionObject(obj.get(), group, mask);
                kinematic_.push_back({t, col->center, obj.get()});
                objects_.push_back(std::move(obj));
            }
            shapes_.push_back(std::move(shape));
        }
        poses_.resize(loose_.size());
    }
    ~RawMirror() {
        for (auto& o : objects_) {
            dynamics_.removeCollisionObject(o.get());
        }
        gDbvtMargin = savedLeafMargin_;
        gContactBreakingThreshold = savedContactThreshold_;
    }
    size_t kinematicCount() const { return kinematic_.size(); }
    size_t looseCount() const { return loose_.size(); }

    void Step() {
        for (Kinematic& k : kinematic_) {
            k.object->setWorldTransform(Pose(k.node, k.center));
        }
        dynamics_.stepSimulation(kStep, 0, kStep);
        for (size_t i = 0; i < loose_.size(); ++i) {
            poses_[i] = loose_[i]->getWorldTransform();
        }
        benchmark::DoNotOptimize(poses_.data());
    }

private:
    static constexpr float kBallRadius = 0.04f;
    // Bullet's defaults of its process-wide margins, which the engine's world changes.
    static constexpr btScalar kBulletLeafMargin = 0.05f;
    static constexpr btScalar kBulletContactThreshold = 0.02f;
    btScalar savedLeafMargin_ = gDbvtMargin;
    btScalar savedContactThreshold_ = gContactBreakingThreshold;
    struct Kinematic {
        engine::Transform node;
        Vec3 center;
        btCollisionObject* object;
    };
    static btTransform Pose(const engine::Transform& t, const Vec3& center) {
        const engine::Mat4& m = t.localToWorldMatrix();
        const Vec3 x = engine::NormalizedOrZero(Vec3(m[0])), y = engine::NormalizedOrZero(Vec3(m[1])),
                   z = engine::NormalizedOrZero(Vec3(m[2]));
        const Vec3 o = Vec3(m * engine::Vec4(center, 1.0f));
        return btTransform(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z),
                           btVector3(o.x, o.y, o.z));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<Kinematic> kinematic_;
    std::vector<btRigidBody*> loose_;
    std::vector<btTransform> poses_;
};

void ShotSceneFrame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::World world;
    LoadShotScene(world);
    world.Frame(kStep);
    // Two enemies in the scene, three more: five walking.
    std::vector<Enemey*> enemies = SpawnEnemies({{-2.2f, 0, 0}, {0, 0, 1}, {2.2f, 0, 0}});
    GenerateAll(world, enemies);
    for (Enemey* e : enemies) {
        e->enemyAnimation->Move();
    }
    for (engine::Transform t : GameObject::Find("Enemies").transform().children()) {
        if (auto* e = t.gameObject().GetComponent<Enemey>()) {
            e->enemyAnimation->Move();
        }
    }
    for (int i = 0; i < 30; ++i) {
        world.Frame(kStep);
    }
    RawMirror raw(world);
    // A ball of one enemy, to show the bodies really move every frame.
    engine::Transform probe = enemies[0]->generateBallBodies[0]->listBallSript[0].transform();
    Vec3 last = probe.position();
    double moved = 0.0;
    using Clock = std::chrono::steady_clock;
    double frameSeconds = 0.0;
    double stepSeconds = 0.0;
    double maxFrame = 0.0;
    double maxStep = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.Frame(kStep);
        const auto t1 = Clock::now();
        raw.Step();
        const auto t2 = Clock::now();
        frameSeconds += std::chrono::duration<double>(t1 - t0).count();
        stepSeconds += std::chrono::duration<double>(t2 - t1).count();
        maxFrame = std::max(maxFrame, std::chrono::duration<double>(t1 - t0).count());
        maxStep = std::max(maxStep, std::chrono::duration<double>(t2 - t1).count());
        moved += glm::length(probe.position() - last);
        last = probe.position();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds / n * 1e3;
    state.counters["raw_step_ms"] = stepSeconds / n * 1e3;
    state.counters["max_frame_ms"] = maxFrame * 1e3;
    state.counters["max_raw_step_ms"] = maxStep * 1e3;
    state.counters["ratio"] = stepSeconds > 0.0 ? frameSeconds / stepSeconds : 0.0;
    state.counters["kinematic"] = static_cast<double>(raw.kinematicCount());
    state.counters["loose"] = static_cast<double>(raw.looseCount());
    state.counters["ball_mm_per_frame"] = moved / n * 1e3;
}
BENCHMARK(ShotSceneFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// An enemy falling apart: 450 balls of 2.2 cm radius leave the enemy's body over one second (nine
// every physics step) and fall as loose dynamic balls with continuous collision detection onto
// the ground box; a few of them drop into a hopper of five boxes. One iteration = kSteps physics
// steps from a fresh scene (scene building is not timed).
//
// LooseBalls/engine: the game's way through the components. The balls start as colliders under
//   one holder node (the enemy's body, layer "EnemyBody"); each step nine of them do what a
//   ball's script does when it comes off: leave the holder, gain a continuous Rigidbody and the
//   Default layer, get a push. Frames of the World, one physics step each.
// LooseBalls/bullet: the same on raw Bullet as a Bullet expert writes it (see ExpertScene): the
//   body's balls as one compound, each step nine children leave it and come back as rigid bodies.
// LooseBalls/bullet_naive: the same written the plain way on raw Bullet: one kinematic collision
//   object per ball of the body; each step nine of them are taken out and replaced by a
//   btRigidBody (sphere shape, CCD as the game sets it); a static ground box and one static box per
//   hopper wall; layers as filter group and mask; Bullet's default margins and algorithms; the
//   dynamic poses read back after each step.
//
// Each scene's Step is kept out of line, so that instructions can be counted for the steps alone
// where wall time is too noisy: valgrind --tool=callgrind --toggle-collect='*Scene::Step*'.
// HeapPerLooseBall/engine: heap growth of turning the 450 balls loose (their bodies in the physics
//   world included) divided by 450. Counter: bytes_per_ball.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/object/World.h"
#include "engine/physics/Physics.h"

#include "bench/RawBullet.h"

namespace {

using engine::Vec3;

constexpr int kBalls = 450;
constexpr int kPerStep = 9; // 450 over 50 steps: one second
constexpr int kSteps = 100;
constexpr float kDt = 0.02f;
constexpr float kRadius = 0.022f;
constexpr int kEnemyBody = 8;
const Vec3 kGroundCenter(0.0f, -0.1f, 40.0f);
const Vec3 kGroundSize(80.0f, 0.2f, 200.0f);
const Vec3 kHopper(0.0f, 1.0f, 3.0f);
struct Wall {
    Vec3 offset, size;
};
const Wall kHopperWalls[] = {{{0, -0.04f, 0}, {0.11f, 0.01f, 0.11f}},
                             {{0, 0, -0.05f}, {0.11f, 0.08f, 0.01f}},
                             {{0, 0, 0.05f}, {0.11f, 0.08f, 0.01f}},
                             {{-0.05f, 0, 0}, {0.01f, 0.08f, 0.09f}},
                             {{0.05f, 0, 0}, {0.01f, 0.08f, 0.09f}}};

// The balls of a standing humanoid 5 m ahead: a column of rings from the feet to the head; every
// 15th ball starts above the hopper instead. Each gets a small push outwards as the body falls apart.
struct Ball {
    Vec3 position, push;
};
std::vector<Ball> MakeBalls() {
    std::vector<Ball> out;
    for (int i = 0; i < kBalls; ++i) {
        const int ring = i / 12, k = i % 12;
        const float a = 6.2831853f * k / 12.0f + 0.4f * ring;
        const Vec3 out2(std::cos(a), 0.0f, std::sin(a));
        Ball b;
        b.position = Vec3(0.0f, 0.05f + 0.048f * ring, 5.0f) + 0.13f * out2;
        if (i % 15 == 0) {
            b.position =
                kHopper + Vec3(0.02f * std::cos(a), 0.06f + 0.05f * (i / 15 % 4), 0.02f * std::sin(a));
        }
        b.push = i % 15 == 0 ? Vec3(0.0f) : 0.8f * out2 + Vec3(0.0f, 0.5f, 0.0f);
        out.push_back(b);
    }
    return out;
}
const std::vector<Ball>& TheBalls() {
    static const std::vector<Ball> balls = MakeBalls();
    return balls;
}

// Bytes the program holds on the heap, large (mapped) blocks included.
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

// ---------------------------------------------------------------- engine
struct EngineScene {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::vector<engine::GameObject> balls;
    int loose = 0;

    EngineScene() {
        engine::GameObject ground = world->CreateObject("Ground");
        ground.transform().SetPosition(kGroundCenter);
        ground.AddComponent<engine::BoxCollider>()->size = kGroundSize;
        engine::GameObject hopper = world->CreateObject("Hopper");
        hopper.transform().SetPosition(kHopper);
        for (const Wall& w : kHopperWalls) {
            engine::GameObject wall = world->CreateObject("Wall", hopper.transform());
            wall.transform().SetLocalPosition(w.offset);
            wall.AddComponent<engine::BoxCollider>()->size = w.size;
        }
        engine::GameObject body = world->CreateObject("BallParent");
        for (const Ball& b : TheBalls()) {
            engine::GameObject ball = world->CreateObject("Ball", body.transform());
            ball.transform().SetPosition(b.position);
            ball.SetLayer(kEnemyBody);
            ball.AddComponent<engine::SphereCollider>()->radius = kRadius;
            balls.push_back(ball);
        }
        world->Frame(kDt);
    }
    // What a ball's script does when the ball comes off its body.
    void Loosen(int i) {
        engine::GameObject ball = balls[static_cast<size_t>(i)];
        auto* rb = ball.AddComponent<engine::Rigidbody>();
        rb->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
        ball.transform().SetParent(engine::Transform(), true);
        ball.SetLayer(0);
        rb->AddForce(TheBalls()[static_cast<size_t>(i)].push, engine::ForceMode::VelocityChange);
    }
    [[gnu::noinline]] void Step() {
        for (int k = 0; k < kPerStep && loose < kBalls; ++k) {
            Loosen(loose++);
        }
        world->Frame(kDt);
    }
};

// ---------------------------------------------------------------- raw Bullet
btVector3 Bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

struct BulletScene {
    bench::RawBulletGlobals globals{bench::kBulletDefaultLeafMargin, bench::kBulletDefaultContactThreshold};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape ball{kRadius};
    btBoxShape groundShape{Bt(0.5f * kGroundSize)};
    std::vector<std::unique_ptr<btBoxShape>> wallShapes;
    std::vector<std::unique_ptr<btRigidBody>> statics;
    std::vector<std::unique_ptr<btCollisionObject>> kinematic; // the body's balls, null once loose
    std::vector<std::unique_ptr<btRigidBody>> loose;
    std::vector<btTransform> poses;
    int next = 0;

    static constexpr int kDefaultGroup = 1;
    static constexpr int kAll = -1;
    static constexpr int kEnemyBodyGroup = 1 << kEnemyBody;

    void AddStatic(btCollisionShape* shape, const Vec3& at) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform.setOrigin(Bt(at));
        statics.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(statics.back().get(), kDefaultGroup, kAll);
    }

    BulletScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        AddStatic(&groundShape, kGroundCenter);
        for (const Wall& w : kHopperWalls) {
            wallShapes.push_back(std::make_unique<btBoxShape>(Bt(0.5f * w.size)));
            AddStatic(wallShapes.back().get(), kHopper + w.offset);
        }
        for (const Ball& b : TheBalls()) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(&ball);
            obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            obj->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(b.position)));
            world.addCollisionObject(obj.get(), kEnemyBodyGroup, kAll & ~kEnemyBodyGroup);
            kinematic.push_back(std::move(obj));
        }
        poses.reserve(kBalls);
    }
    ~BulletScene() {
        for (auto& o : kinematic) {
            if (o) {
                world.removeCollisionObject(o.get());
            }
        }
        for (auto& b : loose) {
            world.removeRigidBody(b.get());
        }
        for (auto& b : statics) {
            world.removeRigidBody(b.get());
        }
    }
    void Loosen(int i) {
        const Ball& b = TheBalls()[static_cast<size_t>(i)];
        world.removeCollisionObject(kinematic[static_cast<size_t>(i)].get());
        kinematic[static_cast<size_t>(i)].reset();
        btVector3 inertia;
        ball.calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &ball, inertia);
        info.m_startWorldTransform.setOrigin(Bt(b.position));
        auto body = std::make_unique<btRigidBody>(info);
        body->setCcdMotionThreshold(0.5f * kRadius);
        body->setCcdSweptSphereRadius(0.8f * kRadius);
        body->setLinearVelocity(Bt(b.push));
        world.addRigidBody(body.get(), kDefaultGroup, kAll);
        loose.push_back(std::move(body));
    }
    [[gnu::noinline]] void Step() {
        for (int k = 0; k < kPerStep && next < kBalls; ++k) {
            Loosen(next++);
        }
        world.stepSimulation(kDt, 0, kDt);
        poses.clear();
        for (const auto& body : loose) {
            poses.push_back(body->getWorldTransform());
        }
        benchmark::DoNotOptimize(poses.data());
    }
};

// A fair competitor knows the body's balls never move against each other: they are one rigid
// cluster, so one static body with a compound of the 450 balls (one broadphase leaf, never paired
// with the ground or the hopper, which are static too). A ball coming off is a child leaving the
// compound (Bullet moves the last child into its place) and a new rigid body in its place, with
// CCD and push as the game sets them. The broadphase padding and contact threshold are sized for
// 2 cm balls, the closed-form sphere-box algorithm is registered for the balls on the ground and
// the hopper's walls, the same layers as filter group and mask, the dynamic poses read back after
// each step.
struct ExpertScene {
    bench::ExpertBullet bullet;
    btSphereShape* ball = nullptr;
    btCompoundShape* body = nullptr;
    std::vector<int> childOf;     // ball -> child index in `body`, -1 once loose
    std::vector<int> ballOfChild; // child index -> ball
    std::vector<btRigidBody*> loose;
    std::vector<btTransform> poses;
    int next = 0;

    static constexpr int kDefaultGroup = 1;
    static constexpr int kAll = -1;
    static constexpr int kEnemyBodyGroup = 1 << kEnemyBody;

    ExpertScene() {
        auto at = [](const Vec3& p) { return btTransform(btQuaternion::getIdentity(), Bt(p)); };
        bullet.Static(bullet.MakeShape<btBoxShape>(Bt(0.5f * kGroundSize)), at(kGroundCenter), kDefaultGroup,
                      kAll);
        for (const Wall& w : kHopperWalls) {
            bullet.Static(bullet.MakeShape<btBoxShape>(Bt(0.5f * w.size)), at(kHopper + w.offset),
                          kDefaultGroup, kAll);
        }
        // Moved leaves (the loose balls) paired once a step by one pass of the moving tree.
        bullet.broadphase.m_deferedcollide = true;
        ball = bullet.MakeShape<btSphereShape>(kRadius);
        body = bullet.MakeShape<btCompoundShape>(true, kBalls);
        for (const Ball& b : TheBalls()) {
            childOf.push_back(body->getNumChildShapes());
            ballOfChild.push_back(static_cast<int>(ballOfChild.size()));
            body->addChildShape(at(b.position), ball);
        }
        bullet.Static(body, btTransform::getIdentity(), kEnemyBodyGroup, kAll & ~kEnemyBodyGroup);
        loose.reserve(kBalls);
        poses.reserve(kBalls);
    }
    void Loosen(int i) {
        const Ball& b = TheBalls()[static_cast<size_t>(i)];
        const int child = childOf[static_cast<size_t>(i)];
        const int last = body->getNumChildShapes() - 1;
        body->removeChildShapeByIndex(child);
        if (child != last) {
            const int moved = ballOfChild[static_cast<size_t>(last)];
            ballOfChild[static_cast<size_t>(child)] = moved;
            childOf[static_cast<size_t>(moved)] = child;
        }
        ballOfChild.pop_back();
        childOf[static_cast<size_t>(i)] = -1;
        btRigidBody* rb = bullet.Ball(ball, Bt(b.position), kDefaultGroup, kAll);
        rb->setLinearVelocity(Bt(b.push));
        loose.push_back(rb);
    }
    [[gnu::noinline]] void Step() {
        for (int k = 0; k < kPerStep && next < kBalls; ++k) {
            Loosen(next++);
        }
        bullet.world.stepSimulation(kDt, 0, kDt);
        poses.clear();
        for (const btRigidBody* rb : loose) {
            poses.push_back(rb->getWorldTransform());
        }
        benchmark::DoNotOptimize(poses.data());
    }
};

template <class Scene>
void RunSteps(benchmark::State& state) {
    std::unique_ptr<Scene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            scene->Step();
        }
    }
    scene.reset();
    state.counters["s_per_step"] =
        benchmark::Counter(static_cast<double>(kSteps),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LooseBallsEngine(benchmark::State& state) {
    RunSteps<EngineScene>(state);
}
void LooseBallsBullet(benchmark::State& state) {
    RunSteps<ExpertScene>(state);
}
void LooseBallsBulletNaive(benchmark::State& state) {
    RunSteps<BulletScene>(state);
}

void HeapPerLooseBall(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        EngineScene scene;
        scene.Step(); // the physics world's buffers are warm
        const double before = HeapInUse();
        state.ResumeTiming();
        while (scene.loose < kBalls) {
            scene.Step();
        }
        state.PauseTiming();
        bytes = HeapInUse() - before;
        state.ResumeTiming();
    }
    state.counters["bytes_per_ball"] = bytes / (kBalls - kPerStep);
}

} // namespace

BENCHMARK(LooseBallsEngine)->Name("LooseBalls/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LooseBallsBullet)->Name("LooseBalls/bullet")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LooseBallsBulletNaive)
    ->Name("LooseBalls/bullet_naive")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(HeapPerLooseBall)->Name("HeapPerLooseBall/engine")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

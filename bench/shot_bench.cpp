// The shot's costs on the real assets.
//
// GenerateFiveEnemies: five enemy prefabs cloned into a scene as a level load would, up to the
//   frame in which every ball body has generated (clone, bodies, ~2,300 balls, their colliders
//   entering the physics world). Counters: balls, bytes per ball (heap growth / balls).
// ShotThroughCrowd: one OpenFire of the red barrel through five red enemies standing in line
//   (box cast plus taking every matching ball). Counter: balls taken per shot.
// ShotSceneFrame: one headless frame (dt = one physics step) of the shot test scene with five
//   walking enemies: animation, kinematic colliders following the joints, the physics step,
//   game components; timed next to the raw Bullet step of the same physics world in the same
//   loop. Counters: frame_ms, raw_step_ms and their ratio.
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/player/Player.h"

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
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
    engine::PhysicsWorld& physics = world.GetSystem<engine::PhysicsSystem>()->world();
    using Clock = std::chrono::steady_clock;
    double frameSeconds = 0.0;
    double stepSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.Frame(kStep);
        const auto t1 = Clock::now();
        physics.Step();
        const auto t2 = Clock::now();
        frameSeconds += std::chrono::duration<double>(t1 - t0).count();
        stepSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds / n * 1e3;
    state.counters["raw_step_ms"] = stepSeconds / n * 1e3;
    state.counters["ratio"] = stepSeconds > 0.0 ? frameSeconds / stepSeconds : 0.0;
}
BENCHMARK(ShotSceneFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

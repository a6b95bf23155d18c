// A level start of the real game on the real assets: from the loaded start scenes through the
// frames in which the game clones the start level, its enemies generate their balls and the
// balls' colliders enter the physics world (headless, frames of one physics step).
//
// LevelStart: one iteration = a fresh World booted (not timed) and run to the frame in which every
// enemy of the level has generated (a big level makes its balls a share a frame behind the start
// panel: a body that has started may still wait in its level's queue). Counters: balls built,
// longest_frame_ms = the longest of those frames (the mean over the iterations), and
// bytes_per_ball = heap growth over the first level start of the process (large mapped blocks
// included; the level's templates, its textures and meshes and everything else it brings are
// counted too) divided by the balls built.
// Later starts find the process-wide resource caches warm: bytes_per_ball_warm is the last one.
// PRISMGUN_ASSETS=<a copy written by tools/scale_level.py> times the start of that level instead
// (its default: Level5 with four times its enemies, as the game's start level).
#include "game/core/SingleBase.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/levels/LevelBase.h"

#include "engine/headless/Runner.h"
#include "engine/object/World.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

constexpr float kStep = 0.02f;

double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

// Balls on the enemies' bodies, and whether every body of the scene has generated: started, and
// none still queued on its level.
int BallsBuilt(engine::World& world, bool& allGenerated) {
    int balls = 0;
    int bodies = 0;
    bool waiting = false;
    allGenerated = true;
    for (engine::Component* c : world.AllLiveComponents()) {
        if (auto* body = dynamic_cast<Vantrok::GameLogic::EnemyBallBody*>(c)) {
            ++bodies;
            balls += static_cast<int>(body->listBallSript.size());
            allGenerated = allGenerated && engine::ComponentAccess::Started(*body);
        } else if (auto* level = dynamic_cast<Vantrok::GameLogic::Level::LevelBase*>(c)) {
            waiting = waiting || level->nextWaiting < level->waitingBodies.size();
        }
    }
    allGenerated = allGenerated && bodies > 0 && !waiting;
    return balls;
}

void LevelStart(benchmark::State& state) {
    engine::Log::SetConsole(false);
    int balls = 0;
    double bytes = 0.0;
    static double firstBytes = -1.0; // the first start of the process: cold caches, as a player's
    static int firstBalls = 0;
    double longestSum = 0.0;
    int starts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Mgr::SingletonRegistry::ResetAllForTests(); // the managers of the last World go with it
            engine::World world;
            engine::Boot(world);
            const double before = HeapInUse();
            state.ResumeTiming();
            bool generated = false;
            double longest = 0.0;
            // A 20-enemy level is made in about six frames; the limit only stops a level that never is.
            for (int frame = 0; frame < 60 && !generated; ++frame) {
                const auto began = std::chrono::steady_clock::now();
                world.Frame(kStep);
                longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - began)
                                                .count());
                state.PauseTiming();
                balls = BallsBuilt(world, generated);
                state.ResumeTiming();
            }
            state.PauseTiming();
            longestSum += longest;
            ++starts;
            bytes = HeapInUse() - before;
            if (firstBytes < 0.0) {
                firstBytes = bytes;
                firstBalls = balls;
            }
        }
        state.ResumeTiming();
    }
    state.counters["balls"] = balls;
    state.counters["longest_frame_ms"] = starts > 0 ? longestSum / starts : 0.0;
    state.counters["bytes_per_ball"] = firstBalls > 0 ? firstBytes / firstBalls : 0.0;
    state.counters["bytes_per_ball_warm"] = balls > 0 ? bytes / balls : 0.0;
}
BENCHMARK(LevelStart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

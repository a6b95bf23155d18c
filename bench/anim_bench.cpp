// Cost of posing humanoids and of running tweens, per frame.
//   BM_AnimateHumanoids/N: N humanoids walking, each with 300 ball nodes hung on its joints (so the
//   pose change dirties realistic subtrees), one frame = animators + reading every ball's world
//   position (what the physics push does each step).
//   BM_Tweens/N: N scale tweens running side by side, one frame.
#include "engine/anim/Animator.h"
#include "engine/object/World.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

void BM_AnimateHumanoids(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    world.CreateScene("Bench");
    // A failed load ends the run here with an error, before the timed loop is entered.
    const GameObject tmpl = Resources::LoadTemplate("Prefabs/Characters/Humanoid");
    if (!tmpl) {
        state.SkipWithError("Prefabs/Characters/Humanoid cannot be loaded");
        return;
    }
    std::vector<Transform> balls;
    const char* joints[] = {"Head_M",  "Chest_M", "Spine1_M", "Shoulder_L", "Shoulder_R", "Wrist_L",
                            "Wrist_R", "Hip_L",   "Hip_R",    "Knee_L",     "Knee_R",     "Ankle_L"};
    for (int e = 0; e < state.range(0); ++e) {
        GameObject go = Instantiate(tmpl);
        go.transform().SetPosition(Vec3(float(e), 0, 10));
        std::vector<Transform> stack{go.transform()};
        // Depth-first walk with an explicit stack. Each of the 12 listed names found once gives 12
        // * 25 = 300 balls, so 1500 for five humanoids; the "balls" counter shows the real total.
        while (!stack.empty()) {
            Transform t = stack.back();
            stack.pop_back();
            for (const char* j : joints) {
                if (t.name() == j) {
                    for (int b = 0; b < 25; ++b) {
                        balls.push_back(world.CreateObject("Ball", t).transform());
                    }
                }
            }
            // The balls just hung on this joint are already among its children. Skipping them
            // keeps up to 25 leaves per joint off the stack.
            for (const Transform& c : t.children()) {
                if (c.name() != "Ball") {
                    stack.push_back(c);
                }
            }
        }
        go.GetComponent<Animator>()->SetBool("IsWalk", true);
    }
    // One frame outside the loop keeps first-frame work out of the measurement.
    world.Frame(1.0f / 60.0f);
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
        // The sum gives every position read a use, and DoNotOptimize keeps the compiler from
        // dropping the reads.
        float sum = 0.0f;
        for (const Transform& b : balls) {
            sum += b.position().y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["balls"] = static_cast<double>(balls.size());
}
BENCHMARK(BM_AnimateHumanoids)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_Tweens(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    world.CreateScene("Bench");
    // The first number matches the largest run below, 2000 tweens.
    Tweens::SetCapacity(2000, 50);
    std::vector<Transform> nodes;
    for (int i = 0; i < state.range(0); ++i) {
        nodes.push_back(world.CreateObject("N" + std::to_string(i)).transform());
    }
    for (auto _ : state) {
        state.PauseTiming();
        // True on the first pass and again once all tweens have finished: at 1/60 per frame a
        // duration of 1000 lasts about 60000 frames, so refills are rare.
        if (Tweens::ActiveCount() == 0) {
            for (const Transform& t : nodes) {
                Tween::ScaleLocal(t, Vec3(0.2f), 1000.0f).OnComplete([] {});
            }
            // The new tweens' first frame runs while the clock is paused, so the timed frame below
            // sees tweens already running.
            world.Frame(1.0f / 60.0f);
        }
        state.ResumeTiming();
        world.Frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_Tweens)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

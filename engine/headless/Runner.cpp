/*
 * Runs a World frame by frame without a window. Each pass checks the limits, picks a frame length,
 * lets the script feed its inputs, notes the frame for the recorder, advances the world, then asks
 * the script and the caller's callback whether to go on. It also holds one process-wide window
 * runner pointer, null until it is set.
 */
#include "engine/headless/Runner.h"

#include "engine/headless/FrameStats.h"
#include "engine/headless/Replay.h"
#include "engine/headless/Trace.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"

#include <chrono>
#include <iostream>

namespace engine {

namespace {
WindowRunner g_windowRunner = nullptr;
}

void SetWindowRunner(WindowRunner runner) {
    g_windowRunner = runner;
}
WindowRunner GetWindowRunner() {
    return g_windowRunner;
}

bool Boot(World& world) {
    return world.LoadScene(0, LoadSceneMode::Single);
}

int RunHeadless(World& world, RunOptions& options) {
    if (Input* in = world.GetSystem<Input>()) {
        in->screen = options.replay != nullptr ? options.replay->size : options.size;
    }
    std::optional<ScriptPlayer> player;
    if (options.script) {
        player.emplace(*options.script, options.trace, options.recorder, options.worldToScreen);
        // The derived end is written back into the caller's options. With a last step at t = 5 the
        // run ends at 15 game seconds; a limit of 0 counts as set and is kept.
        if (options.seconds < 0.0 && options.frames < 0) {
            options.seconds = options.script->EndTime();
        }
    }
    std::optional<ReplayPlayer> replay;
    if (options.replay != nullptr) {
        replay.emplace(*options.replay, options.trace);
    }
    long long frames = 0;
    FrameStats stats;
    while (true) {
        if (options.frames >= 0 && frames >= options.frames) {
            break;
        }
        // The tolerance absorbs rounding in the summed frame lengths, which could otherwise cost
        // one extra frame.
        if (options.seconds >= 0.0 && world.time() + 1e-9 >= options.seconds) {
            break;
        }
        float dt = options.dt;
        if (replay) {
            const std::optional<float> next = replay->Next();
            if (!next) {
                break;
            }
            dt = *next;
        }
        if (player) {
            player->BeforeFrame(world.time() + dt);
        }
        if (options.recorder != nullptr) {
            // Noted after the script's inputs are fed and before the world advances, hence the +
            // 1.
            options.recorder->Frame(world.frameCount() + 1, dt);
        }
        if (options.frameStats) {
            const auto start = std::chrono::steady_clock::now();
            world.Frame(dt);
            stats.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else {
            world.Frame(dt);
        }
        ++frames;
        if (player && !player->AfterFrame()) {
            break;
        }
        if (options.afterFrame && !options.afterFrame()) {
            break;
        }
    }
    if (options.frameStats) {
        std::cout << stats.Line() << std::endl;
    }
    return 0;
}

} // namespace engine

#ifdef __EMSCRIPTEN__
#include "engine/platform/BrowserLoop.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Particles.h"
#include "engine/services/Log.h"
#include "engine/time/FrameRate.h"

namespace engine {

namespace {

// The page learns of the first picture and of the end of a run through these lines and calls.
void SayFirstFrame() {
    EM_ASM({
        const at = performance.now();
        if (Module.onFirstFrame)
            Module.onFirstFrame(at);
        console.log("first frame at " + Math.round(at) + " ms");
    });
}

void SayEnd(int code) {
    std::printf("run over (exit code %d)\n", code);
    std::fflush(stdout);
    EM_ASM(
        {
            if (Module.onRunOver)
                Module.onRunOver($0);
        },
        code);
}

// --- in a window (the page's canvas) ---
std::unique_ptr<WindowLoop> g_loop;
bool g_drewFirst = false;
bool g_idle = false;

// The last frames' times, for the page's figures: from one animation frame to the next, and
// the game's own work in each.
constexpr std::size_t kKeptFrames = 600;
std::vector<double> g_intervals, g_steps;
double g_lastTick = -1.0;

void Keep(std::vector<double>& v, double ms) {
    if (v.size() == kKeptFrames)
        v.erase(v.begin());
    v.push_back(ms);
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void WindowTick() {
    const double start = emscripten_get_now();
    if (g_lastTick >= 0.0)
        Keep(g_intervals, start - g_lastTick);
    g_lastTick = start;
    const bool more = g_loop->Step();
    Keep(g_steps, emscripten_get_now() - start);
    if (!g_drewFirst) {
        g_drewFirst = true;
        SayFirstFrame();
    }
    if (more) {
        // Screens that wait for the player draw at the idle rate, as in the desktop window; play
        // at every animation frame.
        const ParticleSystem* particles = ParticleSystem::Current();
        const bool idle = DrawsAsIdle(g_loop->paused(), FrameRate::idleScreen(),
                                      particles != nullptr && particles->liveCount() > 0);
        if (idle != g_idle) {
            g_idle = idle;
            if (idle)
                emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT,
                                                static_cast<int>(1000.0 / FrameRate::kIdleScreenRate));
            else
                emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        }
    } else {
        emscripten_cancel_main_loop();
        const int code = g_loop->exitCode();
        g_loop.reset();
        SayEnd(code);
    }
}

int RunInBrowser(World& world, RunOptions& options) {
    g_loop = WindowLoop::Create(world, options);
    if (!g_loop)
        return 1;
    // 0: at the page's animation frame rate; true: main goes no further, its objects live on.
    emscripten_set_main_loop(&WindowTick, 0, true);
    return 0; // not reached
}

const bool g_registered = (SetWindowRunner(&RunInBrowser), true);

} // namespace

void SayRunOver(int code) {
    SayEnd(code);
}

} // namespace engine

/// The median time from one drawn frame to the next over the last frames, in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double prismgun_median_frame_ms() {
    return engine::Median(engine::g_intervals);
}
/// The median of the game's own work in a frame (the GL calls queued, not drawn), in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double prismgun_median_step_ms() {
    return engine::Median(engine::g_steps);
}
#endif

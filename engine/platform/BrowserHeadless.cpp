#ifdef __EMSCRIPTEN__
// The browser's headless run (see BrowserLoop.h); apart from the window's loop, whose renderer
// has frame statistics of its own.
#include "engine/platform/BrowserLoop.h"

#include <emscripten.h>

#include <cstdio>

#include "engine/headless/FrameStats.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

// --- headless ---
struct Headless {
    World* world = nullptr;
    RunOptions* options = nullptr;
    long long frames = 0;
    FrameStats stats;
};
Headless g_headless;
constexpr double kSliceMs = 25.0; // of each animation frame, so the page keeps drawing its own bits

bool HeadlessFrame(Headless& h) {
    RunOptions& o = *h.options;
    if ((o.frames >= 0 && h.frames >= o.frames) || (o.seconds >= 0.0 && h.world->time() + 1e-9 >= o.seconds))
        return false;
    const double start = emscripten_get_now();
    h.world->Frame(o.dt);
    if (o.frameStats)
        h.stats.Add((emscripten_get_now() - start) / 1000.0);
    ++h.frames;
    return !o.afterFrame || o.afterFrame();
}

void HeadlessTick() {
    const double until = emscripten_get_now() + kSliceMs;
    while (emscripten_get_now() < until) {
        if (!HeadlessFrame(g_headless)) {
            emscripten_cancel_main_loop();
            if (g_headless.options->frameStats)
                std::printf("%s\n", g_headless.stats.Line().c_str());
            SayRunOver(0);
            return;
        }
    }
}

} // namespace

int RunHeadlessInBrowser(World& world, RunOptions& options) {
    if (options.script || options.replay != nullptr || options.recorder != nullptr) {
        Log::Error("the browser's headless run takes no script, replay or recording");
        return 2;
    }
    if (Input* in = world.GetSystem<Input>())
        in->screen = options.size;
    g_headless.world = &world;
    g_headless.options = &options;
    emscripten_set_main_loop(&HeadlessTick, 0, true);
    return 0; // not reached
}

} // namespace engine
#endif

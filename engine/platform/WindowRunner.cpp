// The game in a window until it ends (see WindowLoop). F12 writes a numbered screenshot in the
// working directory; --screenshot FILE writes the last frame when the run ends
// (after --seconds, a script's quit, or --autoplay --levels N).
#include "engine/headless/Runner.h"
#include "engine/platform/WindowLoop.h"

#ifndef __EMSCRIPTEN__ // the browser has its own runner (BrowserLoop)
namespace engine {

namespace {

int RunWindow(World& world, RunOptions& options) {
    auto loop = WindowLoop::Create(world, options);
    if (!loop)
        return 1;
    while (loop->Step()) {
    }
    return loop->exitCode();
}

const bool g_registered = (SetWindowRunner(&RunWindow), true);

} // namespace

} // namespace engine
#endif

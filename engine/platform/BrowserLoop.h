#pragma once
// The game in a browser page: the page's animation frames drive the loop
// (emscripten_set_main_loop), never a wait of ours. The window runner steps a WindowLoop once per
// animation frame; RunHeadlessInBrowser plays frames of options.dt, as many as fit in a slice of
// each animation frame, without drawing (the page stays responsive while it runs as fast as it
// can). Both return only when the loop cannot start: the page keeps running the loop after main.
#include "engine/headless/Runner.h"

namespace engine {

class World;

int RunHeadlessInBrowser(World& world, RunOptions& options);
/// Tells the page the run is over (a line on the console, Module.onRunOver).
void SayRunOver(int code);

} // namespace engine

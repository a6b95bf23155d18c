#pragma once
// Running the game: the boot (scene 0 of the build list) and the frame loop, headless or in a
// window (the window runner is provided by the platform layer when it is linked in).
#include "engine/headless/Script.h"
#include "engine/math/Math.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {

class World;
class Trace;
struct Replay;
class ReplayRecorder;

struct RunOptions {
    double seconds = -1.0;      // stop after this much game time (< 0: no limit)
    long long frames = -1;      // stop after this many frames (< 0: no limit)
    float dt = 1.0f / 60.0f;    // headless frame length
    Vec2 size{1280.0f, 720.0f}; // screen size in pixels
    bool fitDisplay = false;    // window: open at a size that fits the display instead of `size`
    bool fullscreen = false;    // window: open fullscreen
    std::optional<Script> script;
    /// Where the script's "tapWorld" steps tap: the game passes MainCameraScreenPoint
    /// (engine/render/ScriptCamera.h); none reports each such step instead.
    WorldToScreenFn worldToScreen = nullptr;
    Trace* trace = nullptr;
    /// Writes the session's replay (frame lengths, inputs) as it goes.
    ReplayRecorder* recorder = nullptr;
    /// Plays this replay's frames and inputs instead of taking any (no limit unless one is set).
    const Replay* replay = nullptr;
    std::string screenshot;  // window mode: write this PNG at the end and exit
    int fps = -1;            // window: frame rate cap (-1: the display's refresh, or 60 Hz; 0: none)
    bool frameStats = false; // print the frame times' median, 99th percentile and max at the end
    /// Window: write each frame's work and the game frame it ended at to this file at the end.
    std::string frameTimesFile;
    /// Called after every frame; return false to stop.
    std::function<bool()> afterFrame;
};

/// Loads scene 0 of the build list (which loads what it needs next). False when it cannot.
bool Boot(World& world);
/// Runs frames of options.dt until a limit, a quit step or afterFrame stops it. Returns the exit code.
int RunHeadless(World& world, RunOptions& options);

using WindowRunner = int (*)(World& world, RunOptions& options);
void SetWindowRunner(WindowRunner runner);
/// The window runner, or null when the build has no window support.
WindowRunner GetWindowRunner();

} // namespace engine

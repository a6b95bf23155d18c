#pragma once
// Scripts drive the game by timed inputs and requests. A script is a JSON array of steps, each
// with "t" (game seconds) and exactly one action:
//   "tap": [x, y]        press at t, release one frame later (pixels, origin bottom-left)
//   "down": [x, y], "up": [x, y]
//   "tapWorld": [x, y, z] tap at the screen point where the main camera sees that world point
//   "key": "1"           press and release a key
//   "dump": TARGET       write the subtree of TARGET to the trace (see engine/headless/Dump.h)
//   "quit": true         stop after this frame
// Without a quit step (and no other end) the run stops 10 game seconds after the last step.
// Inputs of a step go in before the first frame whose time reaches t; dumps and quits are
// answered after that frame.
#include "engine/math/Math.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ScriptStep {
    enum class Action { Tap, Down, Up, TapWorld, Key, Dump, Quit };
    double t = 0.0;
    Action action = Action::Tap;
    Vec3 point{0.0f}; // tap/down/up use x, y; tapWorld uses x, y, z
    std::string text; // key name or dump target
};

struct Script {
    /// A run with a script and no other end stops this many game seconds after the last step.
    static constexpr double kEndAfterLastStep = 10.0;

    std::vector<ScriptStep> steps;
    /// When a run of this script ends unless something else ends it first (game seconds).
    double EndTime() const;
    /// Parses a script; on failure `error` holds "what is wrong" (with the step number).
    static std::optional<Script> Parse(const std::string& text, std::string& error);
    static std::optional<Script> Load(const std::string& file, std::string& error);
};

/// Maps a world point to a screen point through the main camera (set by the renderer's camera
/// module; nothing when there is no camera).
using WorldToScreenFn = std::optional<Vec2> (*)(const Vec3&);
void SetWorldToScreen(WorldToScreenFn fn);
std::optional<Vec2> WorldToScreen(const Vec3& p);

class Trace;
class ReplayRecorder;

/// Plays a script against the current World.
class ScriptPlayer {
public:
    /// Dumps go to `trace`; a `recorder` notes them in the session's replay.
    ScriptPlayer(Script script, Trace* trace, ReplayRecorder* recorder = nullptr)
        : script_(std::move(script)), trace_(trace), recorder_(recorder) {}
    /// Call before each frame with the time that frame will have.
    void BeforeFrame(double frameTime);
    /// Call after each frame; returns false once a quit step has been answered.
    bool AfterFrame();
    bool finished() const { return next_ >= script_.steps.size() && pendingUps_.empty(); }

private:
    Script script_;
    Trace* trace_;
    ReplayRecorder* recorder_;
    size_t next_ = 0;
    std::vector<ScriptStep> afterFrame_;
    std::vector<Vec2> pendingUps_; // releases of taps, sent before the next frame
    bool quit_ = false;
};

} // namespace engine

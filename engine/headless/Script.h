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

/// Where a world point is on screen (pixels, origin bottom-left), or nothing when it cannot be
/// seen; "tapWorld" steps tap there. The game passes the main camera's projection
/// (engine/render/ScriptCamera.h).
using WorldToScreenFn = std::optional<Vec2> (*)(const Vec3&);

class Trace;
class ReplayRecorder;

/// Plays a script against the current World.
class ScriptPlayer {
public:
    /// Dumps go to `trace`; a `recorder` notes them in the session's replay. "tapWorld" steps go
    /// through `worldToScreen` (without one, each is reported and taps nothing).
    ScriptPlayer(Script script, Trace* trace, ReplayRecorder* recorder = nullptr,
                 WorldToScreenFn worldToScreen = nullptr)
        : script_(std::move(script)), trace_(trace), recorder_(recorder), worldToScreen_(worldToScreen) {}
    /// Call before each frame with the time that frame will have.
    void BeforeFrame(double frameTime);
    /// Call after each frame; returns false once a quit step has been answered.
    bool AfterFrame();
    bool finished() const { return next_ >= script_.steps.size() && pendingUps_.empty(); }

private:
    Script script_;
    Trace* trace_;
    ReplayRecorder* recorder_;
    WorldToScreenFn worldToScreen_;
    size_t next_ = 0;
    std::vector<ScriptStep> afterFrame_;
    std::vector<Vec2> pendingUps_; // releases of taps, sent before the next frame
    bool quit_ = false;
};

} // namespace engine

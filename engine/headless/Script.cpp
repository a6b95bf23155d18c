/*
 * Turns JSON text into a time-ordered list of steps and plays it against the running world.
 * Parsing rejects the whole script at the first bad step and names that step by its 1-based
 * number. The player then works in two halves around each frame: BeforeFrame feeds the inputs that
 * are due and sets aside what must wait, and AfterFrame answers what was set aside. The two must
 * alternate, since they share the list of waiting steps.
 */
#include "engine/headless/Script.h"

#include "engine/headless/Replay.h"
#include "engine/headless/Trace.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"
#include "engine/services/Log.h"

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include <utility>

namespace engine {

using nlohmann::json;

namespace {
// Accepts an array of exactly n bounded numbers. With n = 2 the z of `out` is left as it was. On
// failure `out` may be partly filled, so callers must drop it.
bool ReadPoint(const json& v, int n, Vec3& out) {
    if (!v.is_array() || static_cast<int>(v.size()) != n) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!ReadBoundedNumber(v[static_cast<size_t>(i)], limits::kMaxScreenCoordinate, out[i])) {
            return false;
        }
    }
    return true;
}
// "step N: problem" as the parse's error.
template <class... Args>
std::nullopt_t StepProblem(std::string& error, size_t step, fmt::format_string<Args...> problem,
                           Args&&... args) {
    error = fmt::format("step {}: {}", step, fmt::format(problem, std::forward<Args>(args)...));
    return std::nullopt;
}
} // namespace

std::optional<Script> Script::Parse(const std::string& text, std::string& error) {
    // Checked before parsing, so oversized text costs no parse. Text that did not come through
    // Load is bounded here too.
    if (text.size() > limits::kMaxScriptBytes) {
        error = fmt::format("larger than {} bytes", limits::kMaxScriptBytes);
        return std::nullopt;
    }
    std::optional<json> parsed = ParseJsonText(text, error);
    if (!parsed) {
        return std::nullopt;
    }
    const json& doc = *parsed;
    if (!doc.is_array()) {
        error = "a script must be a JSON array of steps";
        return std::nullopt;
    }
    if (doc.size() > limits::kMaxScriptSteps) {
        error = fmt::format("{} steps, more than {}", doc.size(), limits::kMaxScriptSteps);
        return std::nullopt;
    }
    Script s;
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& st = doc[i];
        const size_t number = i + 1;
        if (!st.is_object()) {
            return StepProblem(error, number, "must be an object");
        }
        ScriptStep step;
        // The order of the tests matters: reading a missing key from a const json object is
        // undefined, so contains() must come first.
        if (!st.contains("t") || !ReadBoundedNumber(st["t"], limits::kMaxSeconds, step.t) || step.t < 0.0) {
            return StepProblem(error, number, "\"t\" must be a number of seconds from 0 to {}",
                               static_cast<long long>(limits::kMaxSeconds));
        }
        int actions = 0;
        for (auto it = st.begin(); it != st.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            if (k == "t") {
                continue;
            }
            // Every key other than "t" counts, so {"t": 1} ends with 0 actions and a step with
            // both "tap" and "key" with 2. Both are refused after the loop, which is why a later
            // key may overwrite step.action here.
            ++actions;
            if (k == "tap" || k == "down" || k == "up") {
                if (!ReadPoint(v, 2, step.point)) {
                    return StepProblem(error, number, "\"{}\" must be [x, y], each {}", k,
                                       BoundText(limits::kMaxScreenCoordinate));
                }
                step.action = k == "tap" ? ScriptStep::Action::Tap
                                         : (k == "down" ? ScriptStep::Action::Down : ScriptStep::Action::Up);
            } else if (k == "tapWorld") {
                if (!ReadPoint(v, 3, step.point)) {
                    return StepProblem(error, number, "\"tapWorld\" must be [x, y, z], each {}",
                                       BoundText(limits::kMaxScreenCoordinate));
                }
                step.action = ScriptStep::Action::TapWorld;
            } else if (k == "key") {
                if (!v.is_string() || v.get<std::string>().empty()) {
                    return StepProblem(error, number, "\"key\" must be a key name");
                }
                step.action = ScriptStep::Action::Key;
                step.text = v.get<std::string>();
            } else if (k == "dump") {
                if (!v.is_string() || v.get<std::string>().empty()) {
                    return StepProblem(error, number, "\"dump\" must be a target (name, path, tag:TAG or /)");
                }
                step.action = ScriptStep::Action::Dump;
                step.text = v.get<std::string>();
            } else if (k == "quit") {
                // The comparison is with the JSON boolean, so false, 1 and "true" are all refused.
                if (v != true) {
                    return StepProblem(error, number, "\"quit\" must be true");
                }
                step.action = ScriptStep::Action::Quit;
            } else {
                return StepProblem(error, number, "unknown action \"{}\"", k);
            }
        }
        if (actions != 1) {
            return StepProblem(error, number, "needs exactly one action besides \"t\"");
        }
        s.steps.push_back(std::move(step));
    }
    // Steps run in time order; equal times keep their file order.
    std::stable_sort(s.steps.begin(), s.steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.t < b.t; });
    return s;
}

std::optional<Script> Script::Load(const std::string& file, std::string& error) {
    // Read no further than the limit: the file may be a device that never ends (/dev/zero).
    std::optional<std::string> text = ReadFileCapped(file, limits::kMaxScriptBytes, error);
    return text ? Parse(*text, error) : std::nullopt;
}

// Relies on the steps being sorted by time, as Parse leaves them, so that the last one is the
// latest. A last step at 4.5 gives 14.5, and an empty script gives 10.
double Script::EndTime() const {
    return (steps.empty() ? 0.0 : steps.back().t) + kEndAfterLastStep;
}

// Feeds each step once, as next_ only moves forward. With frames of 0.25 s, a tap at t = 1 is
// pressed before the frame that reaches 1.0 and released before the one that reaches 1.25.
void ScriptPlayer::BeforeFrame(double frameTime) {
    // Releases of the previous frame's taps go first. If they came after this frame's steps, a new
    // tap would be let go in the same frame it was pressed.
    for (const Vec2& p : pendingUps_) {
        Input::Feed({InputEvent::Kind::PointerUp, p, {}});
    }
    pendingUps_.clear();
    // A long frame may reach several steps, and all of them go in together. The tolerance keeps a
    // step from slipping one frame when the summed time falls just short of t.
    while (next_ < script_.steps.size() && script_.steps[next_].t <= frameTime + 1e-9) {
        const ScriptStep& s = script_.steps[next_++];
        const Vec2 p(s.point.x, s.point.y);
        switch (s.action) {
        case ScriptStep::Action::Tap:
            Input::Feed({InputEvent::Kind::PointerMove, p, {}});
            Input::Feed({InputEvent::Kind::PointerDown, p, {}});
            // Input samples its whole queue once a frame, so a release fed now would leave the
            // pointer not held during the frame of the press.
            pendingUps_.push_back(p);
            break;
        case ScriptStep::Action::Down:
            Input::Feed({InputEvent::Kind::PointerMove, p, {}});
            Input::Feed({InputEvent::Kind::PointerDown, p, {}});
            break;
        case ScriptStep::Action::Up:
            Input::Feed({InputEvent::Kind::PointerUp, p, {}});
            break;
        case ScriptStep::Action::TapWorld: {
            const std::optional<Vec2> sp =
                worldToScreen_ != nullptr ? worldToScreen_(s.point) : std::optional<Vec2>();
            if (!sp) {
                afterFrame_.push_back(s); // reported after the frame, in order with the trace
                break;
            }
            Input::Feed({InputEvent::Kind::PointerMove, *sp, {}});
            Input::Feed({InputEvent::Kind::PointerDown, *sp, {}});
            pendingUps_.push_back(*sp);
            break;
        }
        case ScriptStep::Action::Key:
            // Both events land in the same sampling: GetKeyDown and GetKeyUp are true for that
            // frame, while GetKey stays false.
            Input::Feed({InputEvent::Kind::KeyDown, {}, s.text});
            Input::Feed({InputEvent::Kind::KeyUp, {}, s.text});
            break;
        case ScriptStep::Action::Dump:
        case ScriptStep::Action::Quit:
            // Held back so that a dump shows the world as this frame leaves it, and a quit still
            // lets the frame run.
            afterFrame_.push_back(s);
            break;
        }
    }
}

// Goes through all waiting steps even after a quit, so a dump listed behind a quit for the same
// frame is still made. quit_ is not reset, so later calls keep returning false.
bool ScriptPlayer::AfterFrame() {
    for (const ScriptStep& s : afterFrame_) {
        if (s.action == ScriptStep::Action::Dump) {
            // The recorder notes the dump even when there is no trace to write it to.
            if (recorder_ != nullptr) {
                recorder_->Dump(s.text);
            }
            if (trace_ != nullptr) {
                trace_->Dump(s.text);
            }
        } else if (s.action == ScriptStep::Action::TapWorld) {
            if (worldToScreen_ == nullptr) {
                Log::Warning("script: tapWorld has no way to the screen in this run");
            } else {
                Log::Warning("script: tapWorld needs a main camera; none is in the scene");
            }
        } else if (s.action == ScriptStep::Action::Quit) {
            quit_ = true;
        }
    }
    afterFrame_.clear();
    return !quit_;
}

} // namespace engine

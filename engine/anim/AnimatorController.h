#pragma once
// Animator controllers: named on/off parameters and a state machine of clip-playing states.
//
// Controller file (JSON, "<path>.json" under the asset root):
//   { "parameters": ["IsWalk", "IsProne"],
//     "defaultState": "Idle",                       // optional; the first state otherwise
//     "states": [
//       { "name": "Idle", "clip": "Anim/Humanoid/Idle", "speed": 1.0,
//         "transitions": [ { "to": "Walk", "when": ["IsWalk"], "duration": 0.25 } ] },
//       { "name": "Hit", "clip": { ...an inline clip... },
//         "transitions": [ { "to": "Walk", "exitTime": 1.0, "duration": 0.2 } ] } ],
//     "anyState": [ { "to": "Prone", "when": ["IsProne"], "duration": 0.3 } ] }
// A transition is taken when every condition holds ("Name": the parameter is on, "!Name": it is
// off) and, with "exitTime", once the state has played that many clip lengths (1.0 = one
// length). A transition needs at least one of the two. "duration" is the cross-fade in seconds
// (default 0.25). Any-state transitions are checked first and never lead into the current state.
#include "engine/anim/AnimationClip.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimatorCondition {
    int parameter = 0;
    bool value = true;
};

struct AnimatorTransition {
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.25f; ///< cross-fade, seconds
    float exitTime = -1.0f; ///< in clip lengths; negative: no exit-time rule
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;
    std::vector<AnimatorTransition> transitions;
    /// For each curve of the clip, its joint's index in the controller's joint table.
    std::vector<int> curveJoint;
};

struct AnimatorController {
    std::vector<std::string> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;
    int defaultState = 0;
    /// Every joint some clip animates, with what is animated about it.
    std::vector<std::string> joints;
    std::vector<bool> jointHasRotation;
    std::vector<bool> jointHasPosition;

    int ParameterIndex(std::string_view name) const;
    int StateIndex(std::string_view name) const;
};

/// Loads a clip by resource path; null with `error` set when it cannot.
using ClipLoader =
    std::function<std::shared_ptr<const AnimationClip>(std::string_view path, std::string& error)>;

/// Parses a controller; clips named by path come from `loadClip`. On failure returns null and sets
/// `error` to what is wrong.
std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view jsonText,
                                                            const ClipLoader& loadClip, std::string& error);

/// The controller stored at `path` ("<path>.json"), loaded once per World with its clips. A
/// missing or malformed file (or clip) is reported in one error line naming the file and the
/// problem, and gives null (also on later calls, without a new line).
std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view path);

/// The clip stored at `path` ("<path>.json"), loaded once per World; null with `error` set when
/// it cannot be read.
std::shared_ptr<const AnimationClip> LoadAnimationClip(std::string_view path, std::string& error);

} // namespace engine

#pragma once
// Keyframed clips: per joint (by node name), a rotation curve and/or a position curve in the
// joint's parent space (local rotation and local position, absolute values, not offsets).
//
// Clip file (JSON, "<path>.json" under the asset root):
//   { "length": 1.0, "loop": true,
//     "joints": { "Hip_L": { "rotation": [[0.0, -20, 0, 0], [0.5, 20, 0, 0]],      // [t, Euler deg]
//                            "position": [[0.0, -0.1, -0.05, 0]] } } }              // [t, x, y, z]
// Keys are linear (rotations by normalised interpolation of quaternions); times ascend within
// [0, length]. Before the first key a curve holds its first value, after the last its last; in a
// looping clip the span from the last key to `length` blends back into the first key, so a cycle
// need not repeat its first key at the end.
#include "engine/math/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct JointCurve {
    std::string joint;
    std::vector<float> rotationTimes;
    std::vector<Quat> rotations;
    std::vector<float> positionTimes;
    std::vector<Vec3> positions;

    bool hasRotation() const { return !rotations.empty(); }
    bool hasPosition() const { return !positions.empty(); }
};

struct AnimationClip {
    float length = 1.0f; ///< seconds
    bool loop = true;
    std::vector<JointCurve> curves;

    /// Time inside the clip for `t` seconds of play: wrapped for a looping clip, clamped otherwise.
    float ClipTime(float t) const;
    /// The curve's rotation at clip time `t` (a curve without rotation keys: identity).
    Quat SampleRotation(const JointCurve& c, float t) const;
    /// The curve's position at clip time `t` (a curve without position keys: zero).
    Vec3 SamplePosition(const JointCurve& c, float t) const;
    /// Index of the curve of that joint, or -1.
    int FindCurve(std::string_view joint) const;
};

/// Parses a clip; on failure returns null and sets `error` to what is wrong.
std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view jsonText, std::string& error);

} // namespace engine

/*
 * Turns clip JSON into an AnimationClip and reads poses back out of it. Parsing stops at the first
 * problem, so sampling a parsed clip can rely on a positive length and strictly ascending key
 * times without checking again. A player passes its running time through ClipTime and hands the
 * result to the sampling methods, which share one template and differ only in how they mix two
 * keys. The clip stores no playback position, so one clip can serve several players.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/anim/detail/AnimJson.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>

namespace engine {

using nlohmann::json;

float AnimationClip::ClipTime(float t) const {
    // Written as a negation so that NaN, like zero and negative times, lands on the start of the
    // clip.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (!loop) {
        return std::min(t, length);
    }
    // With a length of 1.0, t = 2.25 becomes 0.25, and t exactly at the length becomes 0, the
    // start of the next round.
    const float w = std::fmod(t, length);
    return w < 0.0f ? 0.0f : w;
}

namespace {

// Segment [i, i+1] holding t, with the blend factor; wraps from the last key to the first when
// the clip loops and t lies past the last key.
template <class T, class Mix>
T Sample(const std::vector<float>& times, const std::vector<T>& values, float t, bool loop, float length,
         Mix mix) {
    const size_t n = times.size();
    // A lone key holds for the whole clip. front() needs at least one key, which is why both
    // callers deal with an empty curve first.
    if (n == 1 || t <= times.front()) {
        if (loop && n > 1 && t < times.front()) {
            // Before the first key of a loop: still on the way from the last key round to the first.
            const float span = (length - times.back()) + times.front();
            // With keys at 0.2 and 0.8 in a clip of 1.0, the gap round the seam is 0.2 + 0.2 =
            // 0.4; t = 0.1 is 0.3 past the last key, so f is 0.75.
            const float f = span > 0.0f ? (t + length - times.back()) / span : 1.0f;
            return mix(values.back(), values.front(), f);
        }
        return values.front();
    }
    if (t >= times.back()) {
        // The other side of the same seam: in that example t = 0.9 gives f = 0.1 / 0.4 = 0.25. A
        // last key at the full length leaves no gap, so its value is held.
        if (loop && length > times.back()) {
            const float span = (length - times.back()) + times.front();
            const float f = span > 0.0f ? (t - times.back()) / span : 1.0f;
            return mix(values.back(), values.front(), f);
        }
        return values.back();
    }
    // Here t lies strictly between the first and last key, so hi is within 1 ... n - 1.
    // upper_bound skips a key equal to t: with keys at 0, 0.5 and 1, t = 0.5 picks the segment
    // from 0.5 to 1 with f = 0.
    const size_t hi = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const size_t lo = hi - 1;
    const float span = times[hi] - times[lo];
    const float f = span > 0.0f ? (t - times[lo]) / span : 1.0f;
    return mix(values[lo], values[hi], f);
}

} // namespace

Quat AnimationClip::SampleRotation(const JointCurve& c, float t) const {
    if (c.rotations.empty()) {
        return IdentityQuat();
    }
    return Sample(c.rotationTimes, c.rotations, t, loop, length,
                  [](const Quat& a, const Quat& b, float f) { return Nlerp(a, b, f); });
}

Vec3 AnimationClip::SamplePosition(const JointCurve& c, float t) const {
    if (c.positions.empty()) {
        return Vec3(0.0f);
    }
    return Sample(c.positionTimes, c.positions, t, loop, length,
                  [](const Vec3& a, const Vec3& b, float f) { return Lerp(a, b, f); });
}

int AnimationClip::FindCurve(std::string_view joint) const {
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].joint == joint) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// Reads [[t, x, y, z], ...] into times and values; false with `error` set on the first problem.
bool ReadKeys(const json& keys, float length, const std::string& where, std::vector<float>& times,
              std::vector<Vec3>& values, std::string& error) {
    if (!keys.is_array() || keys.empty()) {
        error = fmt::format("{}: must be a non-empty array of [time, x, y, z] keys", where);
        return false;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        const json& k = keys[i];
        const std::string at = fmt::format("{} key {}", where, i);
        float v[4];
        if (!k.is_array() || k.size() != 4 || !detail::ReadFloats(k, v, 4)) {
            error = fmt::format("{}: must be [time, x, y, z] with finite numbers", at);
            return false;
        }
        if (v[0] < 0.0f || v[0] > length + 1e-6f) {
            error =
                fmt::format("{}: time {} lies outside 0 ... {}", at, detail::Num(v[0]), detail::Num(length));
            return false;
        }
        // Equal times are refused too, so a segment in Sample has a real span. The check relies on
        // the caller passing in an empty times list.
        if (!times.empty() && v[0] <= times.back()) {
            error = fmt::format("{}: times must ascend", at);
            return false;
        }
        times.push_back(v[0]);
        values.emplace_back(v[1], v[2], v[3]);
    }
    return true;
}

} // namespace

std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view jsonText, std::string& error) {
    std::optional<json> doc = detail::ParseAnimJson(jsonText, error);
    if (!doc) {
        return nullptr;
    }
    return ParseAnimationClipJson(*doc, error);
}

std::shared_ptr<AnimationClip> ParseAnimationClipJson(const json& doc, std::string& error) {
    if (!doc.is_object()) {
        error = "a clip must be a JSON object";
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    // Read before the joints, because ReadKeys checks key times against it. Zero is refused since
    // ClipTime and the animator's exit times divide by it.
    if (auto it = doc.find("length"); it != doc.end()) {
        float len = 0.0f;
        if (!detail::ReadFloats(*it, &len, 1) || !(len > 0.0f)) {
            error = "\"length\" must be a positive number of seconds";
            return nullptr;
        }
        clip->length = len;
    }
    if (auto it = doc.find("loop"); it != doc.end()) {
        if (!it->is_boolean()) {
            error = "\"loop\" must be true or false";
            return nullptr;
        }
        clip->loop = it->get<bool>();
    }
    auto joints = doc.find("joints");
    if (joints == doc.end() || !joints->is_object()) {
        error = "\"joints\" must be an object of joint name -> curves";
        return nullptr;
    }
    for (auto it = joints->begin(); it != joints->end(); ++it) {
        const std::string where = fmt::format("joint \"{}\"", it.key());
        if (it.key().empty()) {
            error = "a joint name is empty";
            return nullptr;
        }
        if (!it->is_object()) {
            error = fmt::format("{}: must be an object with \"rotation\" and/or \"position\" keys", where);
            return nullptr;
        }
        JointCurve c;
        c.joint = it.key();
        for (auto k = it->begin(); k != it->end(); ++k) {
            if (k.key() != "rotation" && k.key() != "position") {
                error = fmt::format("{}: unknown key \"{}\"", where, k.key());
                return nullptr;
            }
        }
        if (auto r = it->find("rotation"); r != it->end()) {
            std::vector<Vec3> euler;
            if (!ReadKeys(*r, clip->length, fmt::format("{} rotation", where), c.rotationTimes, euler,
                          error)) {
                return nullptr;
            }
            for (const Vec3& e : euler) {
                c.rotations.push_back(EulerToQuat(e));
            }
            // Neighbouring keys on the same hemisphere keep every segment on its short arc.
            for (size_t i = 1; i < c.rotations.size(); ++i) {
                // A quaternion and its negative are the same rotation, so the flip changes only
                // the path of the blend. Going upwards compares each key with a neighbour whose
                // sign is already settled.
                if (glm::dot(c.rotations[i - 1], c.rotations[i]) < 0.0f) {
                    c.rotations[i] = -c.rotations[i];
                }
            }
        }
        if (auto p = it->find("position"); p != it->end()) {
            if (!ReadKeys(*p, clip->length, fmt::format("{} position", where), c.positionTimes, c.positions,
                          error)) {
                return nullptr;
            }
        }
        // ReadKeys refuses empty arrays, so what arrives here is a joint object with no keys in
        // it.
        if (!c.hasRotation() && !c.hasPosition()) {
            error = fmt::format("{}: has neither \"rotation\" nor \"position\" keys", where);
            return nullptr;
        }
        clip->curves.push_back(std::move(c));
    }
    return clip;
}

} // namespace engine

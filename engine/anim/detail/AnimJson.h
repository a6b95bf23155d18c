#pragma once
// JSON helpers shared by the clip and controller readers (internal).
#include "engine/anim/AnimationClip.h"
#include "engine/resources/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A clip from an already parsed JSON value (an inline clip of a controller).
std::shared_ptr<AnimationClip> ParseAnimationClipJson(const nlohmann::json& doc, std::string& error);

namespace detail {

inline std::optional<nlohmann::json> ParseAnimJson(std::string_view text, std::string& error) {
    return ParseJsonText(text, error);
}

/// Reads `n` finite numbers (one number, or an array of n numbers) into `out`.
inline bool ReadFloats(const nlohmann::json& j, float* out, size_t n) {
    if (n == 1 && j.is_number()) {
        out[0] = j.get<float>();
        return std::isfinite(out[0]);
    }
    if (!j.is_array() || j.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            return false;
        }
        out[i] = j[i].get<float>();
        if (!std::isfinite(out[i])) {
            return false;
        }
    }
    return true;
}

inline std::string Num(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

} // namespace detail
} // namespace engine

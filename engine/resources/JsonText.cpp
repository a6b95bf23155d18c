#include "engine/resources/JsonText.h"

#include "engine/resources/Limits.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace engine {

std::optional<std::string> ReadFileCapped(const std::filesystem::path& file, std::size_t maxBytes,
                                          std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > maxBytes) {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        text.append(chunk, got);
    }
    if (in.bad()) {
        error = "cannot be read";
        return std::nullopt;
    }
    return text;
}

std::string CheckJsonNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limits::kMaxJsonDepth) {
                return "arrays and objects nest deeper than " + std::to_string(limits::kMaxJsonDepth);
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, double& out) {
    if (!j.is_number()) {
        return false;
    }
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > maxMagnitude) {
        return false;
    }
    out = v;
    return true;
}

bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, float& out) {
    double v = 0.0;
    if (!ReadBoundedNumber(j, maxMagnitude, v)) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

std::string BoundText(double maxMagnitude) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "a finite number within ±%.10g", maxMagnitude);
    return buf;
}

} // namespace engine

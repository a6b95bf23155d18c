#pragma once
// What the JSON reader itself says of a text it cannot take, which the game's refusals quote
// ("not valid JSON (...)"): cases can then check a refusal's whole text.
#include <nlohmann/json.hpp>

#include <string>

namespace testing_support {

inline std::string JsonSays(const std::string& text) {
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        return "(parsed: " + parsed.dump() + ")";
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
}

} // namespace testing_support

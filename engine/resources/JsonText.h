#pragma once
// Reading untrusted JSON: a size limit, a nesting limit checked before the parser sees the text,
// and every parser failure (bad syntax, a number too large for a double) turned into one message.
#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Empty when `file` is a regular file (links followed), else what it is instead: "no such file",
/// "is a folder, not a file", "is a pipe, not a file", "is a device, not a file", "cannot be read".
/// Checked by type, without opening it (opening a pipe would wait for a writer).
std::string CheckReadableFile(const std::filesystem::path& file);

/// Reads a regular file of at most `maxBytes`. Nothing when it is not one (see CheckReadableFile),
/// cannot be read or holds more; `error` then says which ("larger than N bytes").
std::optional<std::string> ReadFileCapped(const std::filesystem::path& file, std::size_t maxBytes,
                                          std::string& error);

/// Empty when arrays and objects nest at most limits::kMaxJsonDepth deep, else the problem.
/// Strings are skipped; the text need not be valid JSON.
std::string CheckJsonNesting(std::string_view text);

/// Parses `text`; nothing and `error` (what is wrong, without the file name) when it is not JSON the
/// game can take.
template <class Json = nlohmann::json>
std::optional<Json> ParseJsonText(std::string_view text, std::string& error) {
    error = CheckJsonNesting(text);
    if (!error.empty()) {
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const typename Json::parse_error& e) {
        error = fmt::format("not valid JSON ({})", e.what());
    } catch (const typename Json::exception& e) {
        // A number beyond a double's range ("1e400") ends up here.
        error = fmt::format("not usable JSON ({})", e.what());
    }
    return std::nullopt;
}

/// True when `j` is a number that is finite and at most `maxMagnitude` either side of 0; the value
/// goes to `out`.
bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, double& out);
bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, float& out);

/// "a finite number within ±1e+06" for messages.
std::string BoundText(double maxMagnitude);

} // namespace engine

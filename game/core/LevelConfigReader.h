#pragma once
// Reads the level configuration "Config/LevelsConfig" into a Model::LevelModel.
//
// The file is edited by hand, so the reader checks all of it at load and reports every problem as
// one warning line naming "Config/LevelsConfig", the entry and what is wrong, then goes on with
// what it can use. Where a value is used later, the strict parsers below tell whether it is
// usable without logging again.
#include "game/core/Enums.h"
#include "game/core/LevelModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Model {

/// The resource path of the configuration.
inline constexpr std::string_view kLevelsConfigPath = "Config/LevelsConfig";
/// Template folder of the levels.
inline constexpr std::string_view kLevelTemplateFolder = "Prefabs/Levels/";

/// What the reader found wrong; each problem has also been logged (warning level).
struct LevelsConfigReport {
    /// False when the text gives no levels at all (missing, not JSON, not an object, no "Levels").
    bool hasLevels = false;
    std::vector<std::string> problems;
    /// The problem that leaves no level to show at start (no levels, or a "StartLevel" that names
    /// none); empty when the start index is usable. Other problems do not stop the start.
    std::string startProblem;
};

/// Parses the configuration text (nothing: the resource is missing) into `model`, which is left
/// empty or filled as far as the text allows. Checks every value where it is read: strings only,
/// "StartLevel" a decimal index into "Levels", "GunColor" one of the four exact names, and a
/// template file for every "LevelName". Never throws.
/// `missing` says why there is no text when there is none.
LevelsConfigReport ReadLevelModel(const std::optional<std::string>& text, LevelModel& model,
                                  const std::string& missing = "no such text resource");

/// The same, for a text that exists; the problems are only logged.
LevelModel ReadLevelModel(const std::string& text);

/// "StartLevel" as an index into `levelCount` levels: a decimal integer (digits, optional leading
/// '-', nothing else) inside 0..levelCount-1; nothing otherwise. Does not log.
std::optional<int> ParseLevelIndex(std::string_view text, size_t levelCount);

/// A level's "GunColor": the exact ColorEeum name; nothing otherwise. Does not log.
inline std::optional<ColorEeum> ParseGunColor(std::string_view text) {
    return ParseColorEeum(text);
}

} // namespace Model

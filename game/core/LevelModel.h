#pragma once
// The level configuration, the text resource "Config/LevelsConfig":
//   { "StartLevel": "0",
//     "Levels": [ { "GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1" }, ... ] }
// Keys match the member names ignoring letter case; unknown keys are ignored; an absent key leaves
// its member empty; every value is a JSON string (numbers included).
// The reader is in game/core/LevelConfigReader.h.
#include <string>
#include <vector>

namespace Model {

/// One level. All members are texts, empty until the reader fills them.
class Level {
public:
    /// Name of the ColorEeum the weapon takes when the level starts ("Red", "Blue", "Green", "Pink").
    std::string GunColor;
    /// The level's number as text; stored, never interpreted.
    std::string LevelIndex;
    /// Name of the level's template, stored at "Prefabs/Levels/" + LevelName.
    std::string LevelName;
};

/// The configuration root.
class LevelModel {
public:
    /// Decimal index (from 0) into Levels of the level shown at start.
    std::string StartLevel;
    /// The levels in play order; the position is the level's index everywhere in the game.
    std::vector<Level> Levels;
};

} // namespace Model

#pragma once
// The game's shared enumerations and their names (the names are the texts of the configuration,
// the prefab files and the dumps).
#include <array>
#include <optional>
#include <string_view>

enum class ColorEeum { Red = 0, Blue = 1, Green = 2, Pink = 3 };
enum class PanelType { PanelMain = 0, PanelLose = 1, PanelWin = 2, PanelChangeWeaponColor = 3 };
enum class CharacterJoint {
    None = 0,
    Head = 1,
    Neck = 2,
    Chest = 3,
    Shoulder_L = 4,
    Elbow_L = 5,
    Wrist_L = 6,
    Hip_L = 7,
    Knee_L = 8,
    Ankle_L = 9,
    Toes_L = 10,
    Shoulder_R = 11,
    Elbow_R = 12,
    Wrist_R = 13,
    Hip_R = 14,
    Knee_R = 15,
    Ankle_R = 16,
    Toes_R = 17,
    Spine = 18
};
enum class Dir { Right = 0, Left = 1, Up = 2, Down = 3, Front = 4, Back = 5 };
enum class EnemyState { Normal = 0, Hit = 1, Prone = 2, Death = 3 };
enum class EnemyDisperseState { None = 0, Disperse = 1 };
enum class EnemyEmotionState { Normal = 0, Angry = 1, Cry = 2 };

inline constexpr std::array<const char*, 4> kColorEeumNames = {"Red", "Blue", "Green", "Pink"};
inline constexpr std::array<const char*, 4> kPanelTypeNames = {"PanelMain", "PanelLose", "PanelWin",
                                                               "PanelChangeWeaponColor"};
inline constexpr std::array<const char*, 19> kCharacterJointNames = {
    "None",  "Head",   "Neck",    "Chest",  "Shoulder_L", "Elbow_L", "Wrist_L",
    "Hip_L", "Knee_L", "Ankle_L", "Toes_L", "Shoulder_R", "Elbow_R", "Wrist_R",
    "Hip_R", "Knee_R", "Ankle_R", "Toes_R", "Spine"};
inline constexpr std::array<const char*, 6> kDirNames = {"Right", "Left", "Up", "Down", "Front", "Back"};
inline constexpr std::array<const char*, 4> kEnemyStateNames = {"Normal", "Hit", "Prone", "Death"};
inline constexpr std::array<const char*, 2> kEnemyDisperseStateNames = {"None", "Disperse"};
inline constexpr std::array<const char*, 3> kEnemyEmotionStateNames = {"Normal", "Angry", "Cry"};

/// The name of a colour ("Red", ...), or "" for a value outside the four.
inline std::string_view ColorName(ColorEeum c) {
    const int i = static_cast<int>(c);
    return i >= 0 && i < 4 ? kColorEeumNames[static_cast<size_t>(i)] : std::string_view();
}

/// A colour from its exact name (letter case matters); nothing for any other text.
inline std::optional<ColorEeum> ParseColorEeum(std::string_view name) {
    for (size_t i = 0; i < kColorEeumNames.size(); ++i) {
        if (name == kColorEeumNames[i]) {
            return static_cast<ColorEeum>(i);
        }
    }
    return std::nullopt;
}

/// True for Red, Blue, Green and Pink.
inline bool IsValidColor(ColorEeum c) {
    const int i = static_cast<int>(c);
    return i >= 0 && i < 4;
}

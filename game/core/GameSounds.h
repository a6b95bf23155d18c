#pragma once
// The game's sounds: the ids it asks engine::Audio for. Their recipes, levels and limits are the
// list in GameSounds.cpp, registered with the engine at start-up.
#include "engine/audio/SoundBank.h"

#include <vector>

namespace GameSounds {

inline constexpr const char* shot = "shot";
/// One tick per shot that took balls; its variant is the number of balls taken less one (capped).
inline constexpr const char* take = "take";
/// A taken ball arriving in the gun; its variant is the ball's colour.
inline constexpr const char* collect = "collect";
inline constexpr const char* disperse = "disperse";
inline constexpr const char* prone = "prone";
inline constexpr const char* fall_apart = "fall_apart";
inline constexpr const char* turn = "turn";
inline constexpr const char* click = "click";
inline constexpr const char* stage_clear = "stage_clear";
inline constexpr const char* win = "win";
inline constexpr const char* lose = "lose";
/// The tap that starts a level.
inline constexpr const char* start = "start";

/// The music: under the start panel, and in play.
inline constexpr const char* music_start = "music_start";
inline constexpr const char* music_play = "music_play";

/// Pitch steps of [take]: 1, 2, ... balls, the last step for that many or more.
inline constexpr int kTakeSteps = 8;

/// Every sound of the game with its recipe.
const std::vector<engine::SoundDef>& List();
/// The music loops.
const std::vector<engine::MusicDef>& MusicList();

} // namespace GameSounds

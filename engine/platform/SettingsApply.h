#pragma once
// Puts the player's settings into effect in the engine: the sound levels and mute now; the window's
// own (fullscreen) are taken by the window loop, the game reads the rest (colour aid, fewer effects)
// from Settings::Current().
#include "engine/resources/Settings.h"

#include <optional>

namespace engine {

void ApplySettings(const Settings& settings);

/// Reads the settings for a run and keeps them in use: `file` when given, else the default file.
/// `mute`, `volume` and `music`, when set, and `fullscreen` when true, stand in for the file's for
/// this run. Installs ApplySettings as a listener, applies the result and from then on writes every
/// change to the file.
void StartSettings(const std::filesystem::path& file, std::optional<bool> mute, std::optional<int> volume,
                   std::optional<int> music = std::nullopt, bool fullscreen = false);

} // namespace engine

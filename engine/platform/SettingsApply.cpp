/*
 * Merges the settings file with the run's overrides and pushes the result to the audio and the UI
 * canvas through a settings listener.
 */
#include "engine/platform/SettingsApply.h"

#include "engine/audio/Audio.h"
#include "engine/ui/Canvas.h"

namespace engine {

void ApplySettings(const Settings& s) {
    Audio::SetVolume(s.effectsVolume);
    Audio::SetMusicVolume(s.musicVolume);
    Audio::SetMuted(s.mute);
    ui::Canvas::SetUserScale(s.uiScale > 0 ? static_cast<float>(s.uiScale) / 100.0f : 1.0f);
}

void StartSettings(const std::filesystem::path& file, std::optional<bool> mute, std::optional<int> volume,
                   std::optional<int> music, bool fullscreen) {
    const std::filesystem::path path = file.empty() ? DefaultSettingsFile() : file;
    Settings s = path.empty() ? Settings{} : LoadSettings(path);
    if (mute) {
        s.mute = *mute;
    }
    if (volume) {
        s.effectsVolume = *volume;
    }
    if (music) {
        s.musicVolume = *music;
    }
    s.fullscreen = s.fullscreen || fullscreen;
    // The static initialiser runs once, so a second call does not add the listener again; it must
    // come before Change, or the starting values would reach no one.
    static const int token = Settings::AddListener(&ApplySettings);
    (void)token;
    Settings::UseFile({});
    Settings::Change(s); // applied, not written: nothing has changed yet
    Settings::UseFile(path);
}

} // namespace engine

#include "engine/platform/SettingsApply.h"

#include "engine/audio/Audio.h"

namespace engine {

void ApplySettings(const Settings& s) {
    Audio::SetVolume(s.effectsVolume);
    Audio::SetMusicVolume(s.musicVolume);
    Audio::SetMuted(s.mute);
}

void StartSettings(const std::filesystem::path& file, std::optional<bool> mute, std::optional<int> volume) {
    const std::filesystem::path path = file.empty() ? DefaultSettingsFile() : file;
    Settings s = path.empty() ? Settings{} : LoadSettings(path);
    if (mute) {
        s.mute = *mute;
    }
    if (volume) {
        s.effectsVolume = *volume;
    }
    static const int token = Settings::AddListener(&ApplySettings);
    (void)token;
    Settings::UseFile({});
    Settings::Change(s); // applied, not written: nothing has changed yet
    Settings::UseFile(path);
}

} // namespace engine

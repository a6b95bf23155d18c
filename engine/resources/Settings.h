#pragma once
// The player's settings: sound, window, UI size, colour aid, effects and the frame-time readout.
// They live in a small JSON file of their own (settings.json in the user's configuration folder),
// read at start and written whole on every change, never half. The file is untrusted: anything
// wrong with it gives one warning naming the file and the problem, the defaults, and the bad file
// kept beside it as "settings.json.bad"; a value out of range is clamped with a warning.
// Progress is not a setting and is never saved.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class ColourAid { Off, Shapes, ShapesHighContrast };

struct Settings {
    static constexpr int kMinUiScale = 75; ///< percent; 0 is "automatic"
    static constexpr int kMaxUiScale = 150;
    static constexpr int kUiScaleStep = 25;

    int effectsVolume = 100; ///< percent
    int musicVolume = 60;    ///< percent (the music sits under the effects)
    bool mute = false;
    bool fullscreen = false;
    int uiScale = 0; ///< 0: from the window's size; else kMinUiScale..kMaxUiScale percent
    ColourAid colourAid = ColourAid::Off;
    bool fewerEffects = false; ///< fewer particles, no recoil
    bool frameTime = false;    ///< the frame-time readout in a corner

    bool operator==(const Settings&) const = default;

    nlohmann::json ToJson() const;
    /// The settings of a JSON object. Keys it does not know are skipped. False, with `problem`,
    /// when a value has the wrong type (the whole file is then taken as bad); a number out of range
    /// is clamped and said in `clamped`, one entry each.
    static bool FromJson(const nlohmann::json& j, Settings& out, std::string& problem,
                         std::vector<std::string>& clamped);

    /// The process's settings now (the defaults until set).
    static const Settings& Current();
    /// Sets them, tells every listener and, when a file is in use, writes it (a failed write is
    /// one warning; the settings still hold for this run).
    static void Change(const Settings& settings);
    /// The file Change writes to; empty: none (headless runs without --settings).
    static void UseFile(std::filesystem::path file);
    static const std::filesystem::path& File();
    /// Called with the new settings on every Change (the window, the audio, the game's look).
    /// Returns a token for RemoveListener.
    using Listener = std::function<void(const Settings&)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int token);

    static const char* ColourAidName(ColourAid aid);

    /// Whether the screen shown now offers a button that opens the settings panel (the game's
    /// start screen does); the window draws the button and takes its presses.
    static void OfferPanelButton(bool offered);
    static bool panelButtonOffered();
};

/// $XDG_CONFIG_HOME/prismgun/settings.json, else $HOME/.config/prismgun/settings.json; empty when
/// neither is set.
std::filesystem::path DefaultSettingsFile();

/// Reads a settings file. A missing file gives the defaults and no warning. Anything else wrong
/// gives one warning ("settings: FILE: problem"), the defaults, and the file moved to FILE.bad.
Settings LoadSettings(const std::filesystem::path& file);

/// Writes the settings whole: a temporary file beside `file`, flushed to disk, then renamed over
/// it (its folder is made when missing; engine/services/FileWrite does the writing). False, with
/// `error`, when it cannot; the old file is then untouched. `beforeRename` runs between the two
/// (for tests that stop a write half-way).
bool SaveSettings(const std::filesystem::path& file, const Settings& settings, std::string& error,
                  const std::function<void()>& beforeRename = {});

} // namespace engine

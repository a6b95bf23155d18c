/*
 * Reads, checks, holds and saves one set of settings. On loading, the text passes through
 * ReadSettingsText, the JSON parser and FromJson, and a problem at one of these steps ends in the
 * defaults with the file renamed aside. A single Store holds the current settings, the listeners
 * and the path to write. Change replaces the settings, calls the listeners and then saves through
 * SaveSettings. LoadSettings only returns its result and UseFile only records a path, so the
 * caller passes loaded settings to Change, and calls UseFile before the first Change that should
 * reach the disk.
 */
#include "engine/resources/Settings.h"

#include "engine/resources/JsonText.h"
#include "engine/services/FileWrite.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace engine {

namespace {

// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxSettingsBytes = 64u << 10;

// The state behind the static functions of Settings. An empty file means Change saves nothing.
// Tokens count up from 1 and are not reused, so the map also keeps the listeners in the order they
// were added.
struct Store {
    Settings current;
    std::filesystem::path file;
    std::map<int, Settings::Listener> listeners;
    int nextToken = 1;
    bool buttonOffered = false;
};
Store& TheStore() {
    static Store s;
    return s;
}

// Indexed by the value of ColourAid, so the order must match the enum. These words are also what
// the file stores: changing one makes files that hold the old word count as bad.
constexpr const char* kAidNames[] = {"off", "shapes", "shapes+contrast"};

// Reads an integer setting into `out`, clamped to lo..hi. False for a value that is not a number.
bool ReadInt(const nlohmann::json& j, const char* key, int lo, int hi, int& out, std::string& problem,
             std::vector<std::string>& clamped) {
    // An absent key is no error: out keeps the default it came with, so a file may hold just some
    // of the settings.
    if (!j.contains(key)) {
        return true;
    }
    const nlohmann::json& v = j[key];
    if (!v.is_number()) {
        problem = fmt::format("\"{}\" should be a number from {} to {}", key, lo, hi);
        return false;
    }
    const double d = v.get<double>();
    // Checked before the clamp, because std::clamp lets a NaN through and converting that to int
    // is undefined.
    if (!std::isfinite(d)) {
        problem = fmt::format("\"{}\" is not a finite number", key);
        return false;
    }
    const double c = std::clamp(std::round(d), static_cast<double>(lo), static_cast<double>(hi));
    if (c != d) {
        // The value as written decides the wording, not the rounded one. With 0 to 100, 72.6 gives
        // 73 and "not a whole number", while 100.4 gives 100 and "out of range".
        const bool inRange = d >= lo && d <= hi;
        clamped.push_back(inRange ? fmt::format("\"{}\" {} is not a whole number, {} used", key, v.dump(),
                                                static_cast<int>(c))
                                  : fmt::format("\"{}\" {} is out of range ({} to {}), {} used", key,
                                                v.dump(), lo, hi, static_cast<int>(c)));
    }
    out = static_cast<int>(c);
    return true;
}

bool ReadBool(const nlohmann::json& j, const char* key, bool& out, std::string& problem) {
    if (!j.contains(key)) {
        return true;
    }
    if (!j[key].is_boolean()) {
        problem = fmt::format("\"{}\" should be true or false", key);
        return false;
    }
    out = j[key].get<bool>();
    return true;
}

// Takes the bad file out of the way, so the next write makes a good one; what happened, for the warning.
std::string KeepAsBad(const std::filesystem::path& file) {
    std::filesystem::path bad = file;
    bad += ".bad";
    std::error_code ec;
    std::filesystem::remove(bad, ec); // an earlier bad file (an empty folder too); a full one stays
    ec.clear();
    // Renaming within the same folder stays on one file system, and a link is moved itself, not
    // the file it points to.
    std::filesystem::rename(file, bad, ec);
    if (ec) {
        return fmt::format("; it could not be kept as {} ({})", bad.filename().string(), ec.message());
    }
    return fmt::format("; kept as {}", bad.filename().string());
}

// The problem with the file, or empty when `text` holds it. `missing` when there is none.
std::string ReadSettingsText(const std::filesystem::path& file, std::string& text, bool& missing) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Looks at the entry itself without following a link, so a link to nothing is not taken for a
    // missing file and still gets its warning below.
    const fs::file_status link = fs::symlink_status(file, ec);
    if (ec || link.type() == fs::file_type::not_found) {
        missing = true;
        return {};
    }
    if (link.type() == fs::file_type::symlink) {
        const fs::path folder =
            fs::weakly_canonical(file.parent_path().empty() ? "." : file.parent_path(), ec);
        const fs::path target = fs::weakly_canonical(file, ec);
        // Compares whole path elements, both sides resolved: the target is inside when every
        // element of the folder matches. For the folder /a/b, /a/b/x.json passes and /a/bc/x.json
        // does not, which a plain text prefix test would let through.
        const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
        if (ec || end != folder.end()) {
            return fmt::format("a link to a place outside its folder ({})", target.string());
        }
    }
    // This call follows links, so the checks from here on judge the file that would really be
    // read.
    const fs::file_status st = fs::status(file, ec);
    if (ec || st.type() == fs::file_type::not_found) {
        return "a link to nothing";
    }
    if (st.type() == fs::file_type::directory) {
        return "a folder, not a file";
    }
    // Must come before the read: opening a pipe that has no writer would block the start.
    if (st.type() != fs::file_type::regular) {
        return "not a regular file";
    }
    // Asked first so the message can name the real size: 65537 bytes are refused here, 65536 go
    // on. The read has the same cap, which also covers a file whose size could not be told.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxSettingsBytes) {
        return fmt::format("too large ({} bytes; a settings file is at most {})", size, kMaxSettingsBytes);
    }
    std::string error;
    std::optional<std::string> read = ReadFileCapped(file, kMaxSettingsBytes, error);
    if (!read) {
        return error;
    }
    text = std::move(*read);
    return {};
}

} // namespace

// The value must be one of the enumerators, as it indexes the table unchecked.
const char* Settings::ColourAidName(ColourAid aid) {
    return kAidNames[static_cast<int>(aid)];
}

// An automatic scale is written as "auto" and not as 0, because FromJson would clamp a numeric 0
// to 75 and the choice would be lost on the next load.
nlohmann::json Settings::ToJson() const {
    return nlohmann::json{{"effectsVolume", effectsVolume},
                          {"musicVolume", musicVolume},
                          {"mute", mute},
                          {"fullscreen", fullscreen},
                          {"uiScale", uiScale == 0 ? nlohmann::json("auto") : nlohmann::json(uiScale)},
                          {"colourAid", ColourAidName(colourAid)},
                          {"fewerEffects", fewerEffects},
                          {"frameTime", frameTime}};
}

bool Settings::FromJson(const nlohmann::json& j, Settings& out, std::string& problem,
                        std::vector<std::string>& clamped) {
    if (!j.is_object()) {
        problem = "should be a JSON object of settings";
        return false;
    }
    // Filled apart from out, which is assigned only at the very end, so a refused object leaves
    // the caller's settings as they were. The checks stop at the first problem, so just that one
    // is reported.
    Settings s;
    if (!ReadInt(j, "effectsVolume", 0, 100, s.effectsVolume, problem, clamped) ||
        !ReadInt(j, "musicVolume", 0, 100, s.musicVolume, problem, clamped) ||
        !ReadBool(j, "mute", s.mute, problem) || !ReadBool(j, "fullscreen", s.fullscreen, problem) ||
        !ReadBool(j, "fewerEffects", s.fewerEffects, problem) ||
        !ReadBool(j, "frameTime", s.frameTime, problem)) {
        return false;
    }
    if (j.contains("uiScale")) {
        const nlohmann::json& v = j["uiScale"];
        if (v.is_string() && v.get<std::string>() == "auto") {
            s.uiScale = 0;
        } else if (v.is_number()) {
            // Only the range is enforced, not kUiScaleStep: 110 stays 110, and 200 becomes 150
            // with a note.
            if (!ReadInt(j, "uiScale", kMinUiScale, kMaxUiScale, s.uiScale, problem, clamped)) {
                return false;
            }
        } else {
            problem = "\"uiScale\" should be \"auto\" or a percentage from 75 to 150";
            return false;
        }
    }
    if (j.contains("colourAid")) {
        const nlohmann::json& v = j["colourAid"];
        const auto* name = v.is_string() ? v.get_ptr<const std::string*>() : nullptr;
        const auto* it = name != nullptr ? std::find(std::begin(kAidNames), std::end(kAidNames), *name)
                                         : std::end(kAidNames);
        if (it == std::end(kAidNames)) {
            problem = "\"colourAid\" should be \"off\", \"shapes\" or \"shapes+contrast\"";
            return false;
        }
        // The position in the table is the enum value: "shapes+contrast" is at index 2, which is
        // ShapesHighContrast.
        s.colourAid = static_cast<ColourAid>(it - std::begin(kAidNames));
    }
    out = s;
    return true;
}

// The reference is to the live store, so what it shows changes with the next Change. To alter one
// setting, copy this, edit the copy and pass it to Change.
const Settings& Settings::Current() {
    return TheStore().current;
}

// The store is updated first, so a listener that asks Current already sees the new values. Saving
// comes last and its failure undoes nothing.
void Settings::Change(const Settings& settings) {
    Store& store = TheStore();
    store.current = settings;
    // A copy: a listener may add or remove listeners.
    const auto listeners = store.listeners;
    // A listener removed during this round is still called from the copy, and one added during it
    // waits for the next Change.
    for (const auto& [token, fn] : listeners) {
        fn(settings);
    }
    if (!store.file.empty()) {
        std::string error;
        if (!SaveSettings(store.file, settings, error)) {
            Log::Warning("settings: {}: cannot be written ({})", store.file.string(), error);
        }
    }
}

void Settings::UseFile(std::filesystem::path file) {
    TheStore().file = std::move(file);
}

const std::filesystem::path& Settings::File() {
    return TheStore().file;
}

int Settings::AddListener(Listener listener) {
    Store& store = TheStore();
    store.listeners.emplace(store.nextToken, std::move(listener));
    return store.nextToken++;
}

void Settings::RemoveListener(int token) {
    TheStore().listeners.erase(token);
}

void Settings::OfferPanelButton(bool offered) {
    TheStore().buttonOffered = offered;
}

bool Settings::panelButtonOffered() {
    return TheStore().buttonOffered;
}

// An empty XDG_CONFIG_HOME falls through to HOME just as a relative one does. An empty result
// given to UseFile leaves saving off.
std::filesystem::path DefaultSettingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
    if (xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "prismgun" / "settings.json";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".config" / "prismgun" / "settings.json";
    }
    return {};
}

Settings LoadSettings(const std::filesystem::path& file) {
    std::string text;
    bool missing = false;
    std::string problem = ReadSettingsText(file, text, missing);
    if (missing) {
        return {};
    }
    Settings s;
    std::vector<std::string> clamped;
    if (problem.empty()) {
        std::optional<nlohmann::json> j = ParseJsonText(text, problem);
        // FromJson leaves s at its defaults when it refuses. The fallback text makes sure a
        // refusal without a reason is still treated as a problem.
        if (j && !Settings::FromJson(*j, s, problem, clamped) && problem.empty()) {
            problem = "not usable";
        }
    }
    if (!problem.empty()) {
        // KeepAsBad does the rename while the message is being built, so the next load finds no
        // file and starts from the defaults quietly.
        Log::Warning("settings: {}: {}; the defaults are used{}", file.string(), problem, KeepAsBad(file));
        return {};
    }
    // Reached only for a usable file. The file itself is not corrected here, so the same warnings
    // return on each load until a Change saves over it.
    for (const std::string& c : clamped) {
        Log::Warning("settings: {}: {}", file.string(), c);
    }
    return s;
}

bool SaveSettings(const std::filesystem::path& file, const Settings& settings, std::string& error,
                  const std::function<void()>& beforeRename) {
    std::error_code ec;
    // A bare file name has no parent path and needs no folder made.
    if (!file.parent_path().empty()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            error = fmt::format("its folder cannot be made: {}", ec.message());
            return false;
        }
    }
    std::unique_ptr<StreamedFile> out = StreamedFile::Open(file, error);
    if (!out) {
        return false;
    }
    // Returning early here, or from a throwing beforeRename, destroys out before Commit, which
    // removes the temporary file and leaves the old settings in place.
    if (!out->Append(settings.ToJson().dump(2) + "\n")) {
        error = out->error();
        return false;
    }
    if (beforeRename) {
        beforeRename();
    }
    error = out->Commit();
    return error.empty();
}

} // namespace engine

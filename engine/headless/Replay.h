#pragma once
// Replays: a session's frame lengths and inputs, written as the session goes and played back to
// give the session's trace again, byte for byte. The file is one JSON document, one record a line:
//
//   {"format": 1, "game": "prismgun 1.0.0", "size": [1280, 720], "records": [
//   {"asset": "Scenes/BuildList.json", "fnv1a64": "8f0c..."}        a stored file the game read
//   {"frame": 1, "dt": 0.016666668, "in": [ITEM, ...]}              a frame and what came before it
//   {"in": [ITEM, ...]}                                             what came after the last frame
//   ], "end": {"frames": N}}
//
// ITEMs keep the script's words where they fit: {"down": [x, y]}, {"up": [x, y]}, {"move": [x, y]},
// {"keyDown": "1"}, {"keyUp": "1"}, with "window": true for an event that came from the window
// (it passes the window's own keys again: Escape pauses), {"dump": TARGET} for a script's dump
// request, {"size": [w, h]} when the screen changes size, {"log": TEXT, "level": "warning"} for
// a line the window wrote about the machine (the sound device, a controller, a screenshot file),
// said again by the replay. Frames count from 1 without gaps.
//
// Every record goes to the disk as it is made, into a temporary file beside the target
// (ReplayRecorder::TempPath()) that is renamed into place when the session closes. A killed session
// leaves that temporary file: it lacks its end and is refused as cut off unless the player asks to
// play it anyway.
// A replay is untrusted input: every field is checked and every refusal is one line.
#include "engine/input/Input.h"
#include "engine/input/WindowControls.h"
#include "engine/math/Math.h"
#include "engine/services/Log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

class Trace;
class StreamedFile;

inline constexpr int kReplayFormat = 1;
/// The game version written into replays (shown when a replay comes from another one).
std::string_view GameVersion();

/// 64-bit FNV-1a of some bytes, as 16 lowercase hex digits.
std::string Fnv1a64(std::string_view bytes);

struct ReplayItem {
    enum class Kind { Input, Dump, Size, Log };
    Kind kind = Kind::Input;
    InputEvent event;                // Input
    bool window = false;             // Input: came from the window (goes through the window's own keys)
    std::string target;              // Dump
    Vec2 size{0.0f};                 // Size
    LogLevel level = LogLevel::Info; // Log (with `target` as its text)
};

struct ReplayRecord {
    long long frame = 0; // 0: the trailing record, no frame
    float dt = 0.0f;
    std::vector<ReplayItem> items;
};

struct ReplayAsset {
    std::string path; // under the asset root
    std::string digest;
};

struct Replay {
    int format = kReplayFormat;
    std::string game;
    Vec2 size{1280.0f, 720.0f};
    std::vector<ReplayAsset> assets;
    std::vector<ReplayRecord> records;
    bool complete = false; // the end was written (the session closed cleanly)

    /// Reads a replay. On failure `error` is one line saying what is wrong. A file cut off before
    /// its end is refused unless `anyway`, which plays the whole records it holds.
    static std::optional<Replay> Parse(const std::string& text, bool anyway, std::string& error);
    static std::optional<Replay> Load(const std::string& file, bool anyway, std::string& error);

    /// Empty when this game may play it: the same format and every recorded asset unchanged under
    /// the current asset root; else one line saying what differs.
    std::string Mismatch() const;
};

/// Writes a replay as the session goes. While it lives it notes every stored file read and every
/// input fed to the game (scripts, the autoplayer); the window hands its own events in.
class ReplayRecorder {
public:
    /// Opens `file` for writing; null with `error` set when it cannot.
    static std::unique_ptr<ReplayRecorder> Open(const std::string& file, Vec2 size, std::string& error);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// An event the window received, before its own keys (pause, quit) look at it.
    void WindowInput(const InputEvent& e);
    void Dump(std::string_view target);
    /// The screen size as of now (recorded when it changed).
    void Size(Vec2 size);
    /// Call just before the world runs frame `frame` with length `dt`.
    void Frame(long long frame, float dt);
    /// Writes what is pending and the end and puts the file in place. Empty on success, else the
    /// reason it could not be written; later calls give the same answer.
    std::string Close();
    /// Where the records are until Close() (the replay of a session that is killed).
    const std::filesystem::path& TempPath() const;

private:
    ReplayRecorder() = default;
    void Item(const ReplayItem& item);
    void WriteRecord(const std::string& line);
    void Asset(const std::string& path, std::string_view bytes);

    std::unique_ptr<StreamedFile> out_;
    std::string result_;
    bool closed_ = false;
    std::vector<std::string> pending_;
    std::unordered_set<std::string> assetsSeen_;
    Vec2 size_{0.0f};
    long long frames_ = 0;
    bool first_ = true;
    int logListener_ = 0;
};

/// Plays a replay's records into the current World: items before each frame, window items through
/// the same pause and quit keys as in the window (with the same log lines).
class ReplayPlayer {
public:
    ReplayPlayer(const Replay& replay, Trace* trace);
    /// Feeds the next record's items; gives the frame length to run next, or nothing once the
    /// replay is over (the trailing items have been fed then).
    std::optional<float> Next();
    bool finished() const { return next_ >= replay_.records.size(); }

private:
    const Replay& replay_;
    Trace* trace_;
    WindowControls controls_;
    size_t next_ = 0;
};

} // namespace engine

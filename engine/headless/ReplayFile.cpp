// Reading a replay file: every field checked, every refusal one line.
#include "engine/headless/Replay.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#ifndef PRISMGUN_VERSION
// Used when the build defines no version. It must be a string literal, since GameVersion joins it
// to another literal at compile time.
#define PRISMGUN_VERSION "0.0.0"
#endif

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Reads a pair whose members both lie between `lo` and the coordinate limit. Sizes pass 1 and
// pointer positions the negative limit. The checks run on doubles, before the narrowing to float,
// and `out` is untouched on failure.
bool ReadXY(const json& v, Vec2& out, float lo) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        return false;
    }
    const double x = v[0].get<double>();
    const double y = v[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || x < lo || y < lo || x > limits::kMaxReplayCoordinate ||
        y > limits::kMaxReplayCoordinate) {
        return false;
    }
    out = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// Takes non-empty text up to the byte limit. The length is checked through a reference, so an
// oversized string is refused without being copied.
bool ReadText(const json& v, std::string& out) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
        v.get_ref<const std::string&>().size() > limits::kMaxReplayTextBytes) {
        return false;
    }
    out = v.get<std::string>();
    return true;
}

// One item of a record; on failure `error` says what is wrong with it.
bool ReadItem(const json& v, ReplayItem& item, std::string& error) {
    if (!v.is_object()) {
        error = "an input must be an object";
        return false;
    }
    // Counts the keys that are actions; "window" and "level" only qualify one. So {"down": [5, 5],
    // "window": true} counts 1 and passes, while {"window": true} counts 0 and an object with both
    // "down" and "up" counts 2, and both are refused.
    int actions = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        const json& a = it.value();
        if (k == "window") {
            if (!a.is_boolean()) {
                error = "\"window\" must be true or false";
                return false;
            }
            item.window = a.get<bool>();
            continue;
        }
        ++actions;
        item.kind = ReplayItem::Kind::Input;
        if (k == "down" || k == "up" || k == "move") {
            item.event.kind = k == "down"
                                  ? InputEvent::Kind::PointerDown
                                  : (k == "up" ? InputEvent::Kind::PointerUp : InputEvent::Kind::PointerMove);
            // Pointer positions may lie a little outside the window (a drag past its edge).
            if (!ReadXY(a, item.event.pos, -limits::kMaxReplayCoordinate)) {
                error = fmt::format("\"{}\" must be [x, y] (finite numbers)", k);
                return false;
            }
        } else if (k == "keyDown" || k == "keyUp") {
            item.event.kind = k == "keyDown" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            if (!ReadText(a, item.event.key)) {
                error = fmt::format("\"{}\" must be a key name", k);
                return false;
            }
        } else if (k == "dump") {
            item.kind = ReplayItem::Kind::Dump;
            if (!ReadText(a, item.target)) {
                error = "\"dump\" must be a target";
                return false;
            }
        } else if (k == "log") {
            item.kind = ReplayItem::Kind::Log;
            // Unlike the other texts a log line may be empty, and it has a byte limit of its own,
            // so ReadText is not used here.
            if (!a.is_string() || a.get_ref<const std::string&>().size() > limits::kMaxReplayLogBytes) {
                error = "\"log\" must be a line of text";
                return false;
            }
            item.target = a.get<std::string>();
        } else if (k == "level") {
            // This key has just set the kind to Input. JSON objects are walked in key order, so
            // "level" comes before "log", which then sets the kind to Log. A container that kept
            // the file's order could leave such an item as an Input.
            --actions; // goes with "log"
            // A value that is not a string becomes empty text, which matches none of the three
            // words and gets the same refusal.
            const std::string level = a.is_string() ? a.get<std::string>() : "";
            if (level != "info" && level != "warning" && level != "error") {
                error = "\"level\" must be info, warning or error";
                return false;
            }
            item.level =
                level == "info" ? LogLevel::Info : (level == "warning" ? LogLevel::Warning : LogLevel::Error);
        } else if (k == "size") {
            item.kind = ReplayItem::Kind::Size;
            if (!ReadXY(a, item.size, 1.0f)) {
                error = "\"size\" must be [w, h] in pixels";
                return false;
            }
        } else {
            error = fmt::format("unknown input \"{}\"", k);
            return false;
        }
    }
    if (actions != 1) {
        error = "an input needs exactly one action";
        return false;
    }
    return true;
}

// Checks and adds one record of the "records" array. `expected` is the next frame number.
bool ReadRecord(const json& r, Replay& out, long long& expected, bool& trailing, std::string& error) {
    if (!r.is_object()) {
        error = "must be an object";
        return false;
    }
    // Tested before the record's type is known, so once a record without a frame number has been
    // read, a later asset record is refused just as a frame is.
    if (trailing) {
        error = "comes after the record that closes the session";
        return false;
    }
    // Asset records go to their own list and leave `expected` and `trailing` alone, so they may
    // stand between frames without upsetting the numbering.
    if (r.contains("asset")) {
        ReplayAsset a;
        if (!ReadText(r["asset"], a.path) || !Resources::CheckPath(a.path).empty()) {
            error = "\"asset\" must be a path under the asset folder";
            return false;
        }
        if (!r.contains("fnv1a64") || !ReadText(r["fnv1a64"], a.digest)) {
            error = "\"fnv1a64\" must be a digest";
            return false;
        }
        if (out.assets.size() >= limits::kMaxReplayAssets) {
            error = fmt::format("more than {} asset records", limits::kMaxReplayAssets);
            return false;
        }
        out.assets.push_back(std::move(a));
        return true;
    }
    ReplayRecord rec;
    if (r.contains("frame")) {
        if (!r["frame"].is_number_integer()) {
            error = "\"frame\" must be a whole number";
            return false;
        }
        rec.frame = r["frame"].get<long long>();
        // `expected` starts at 1 and grows by one per frame, so gaps, repeats and negative numbers
        // all fail here. Frame 0 can't pass either, which keeps 0 free to mark the trailing
        // record.
        if (rec.frame != expected) {
            error = fmt::format("frame {} where frame {} was due: the frames are out of order", rec.frame,
                                expected);
            return false;
        }
        if (!r.contains("dt") || !r["dt"].is_number()) {
            error = "\"dt\" must be a frame length in seconds";
            return false;
        }
        const double dt = r["dt"].get<double>();
        if (!std::isfinite(dt) || dt <= 0.0 || dt > 1.0) {
            error = "\"dt\" must be more than 0 and at most 1 second";
            return false;
        }
        rec.dt = static_cast<float>(dt);
        if (rec.frame > limits::kMaxReplayFrames) {
            error = fmt::format("more than {} frames", limits::kMaxReplayFrames);
            return false;
        }
        ++expected;
    } else {
        // With no "frame" key, rec.frame keeps its 0, which the player and the frame count in
        // Parse both take as "no frame to run".
        trailing = true;
    }
    if (!r.contains("in") || !r["in"].is_array()) {
        error = "\"in\" must be a list of inputs";
        return false;
    }
    const json& in = r["in"];
    if (in.size() > limits::kMaxReplayInputsPerFrame) {
        error = fmt::format("more than {} inputs in one frame", limits::kMaxReplayInputsPerFrame);
        return false;
    }
    for (size_t i = 0; i < in.size(); ++i) {
        ReplayItem item;
        std::string why;
        if (!ReadItem(in[i], item, why)) {
            error = fmt::format("input {}: {}", i + 1, why);
            return false;
        }
        rec.items.push_back(std::move(item));
    }
    // The record is added only after its items have all passed, so a refused record leaves no
    // half-filled entry behind.
    out.records.push_back(std::move(rec));
    return true;
}

// Shared by Parse, which hands it the whole document, and ParseCutOff, which hands it the
// closed-up first line. "format" and "size" are required; a missing or non-text "game" is let
// through and leaves the name empty.
bool ReadHeader(const json& doc, Replay& out, std::string& error) {
    if (!doc.is_object() || !doc.contains("format")) {
        error = "not a replay (no \"format\")";
        return false;
    }
    if (!doc["format"].is_number_integer()) {
        error = "\"format\" must be a whole number";
        return false;
    }
    const long long format = doc["format"].get<long long>();
    // Anything outside 0 to 1000000 becomes -1, so the cast to int can't lose digits; Mismatch
    // shows a negative format as "?".
    out.format = format < 0 || format > 1000000 ? -1 : static_cast<int>(format);
    if (doc.contains("game") && doc["game"].is_string()) {
        out.game = doc["game"].get<std::string>().substr(0, limits::kMaxReplayTextBytes);
    }
    if (!doc.contains("size") || !ReadXY(doc["size"], out.size, 1.0f)) {
        error = "\"size\" must be [w, h] in pixels";
        return false;
    }
    return true;
}

// Carries the next frame number and the trailing mark from record to record and stops at the first
// bad one. Records are numbered from 1 in the message, assets included.
bool ReadRecords(const json& records, Replay& out, std::string& error) {
    long long expected = 1;
    bool trailing = false;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string why;
        if (!ReadRecord(records[i], out, expected, trailing, why)) {
            error = fmt::format("record {}: {}", i + 1, why);
            return false;
        }
    }
    return true;
}

// A file whose session was killed: the header line and whole record lines, no end. Reads as many
// records as are whole.
bool ParseCutOff(const std::string& text, Replay& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line)) {
        error = "empty";
        return false;
    }
    // The recorder's first line stops just after the opening bracket of "records", so adding "]}"
    // makes it a complete document with an empty list. Parsing without exceptions gives a
    // discarded value for bad text.
    const json header = json::parse(line + "]}", nullptr, false);
    if (header.is_discarded() || !ReadHeader(header, out, error)) {
        if (error.empty()) {
            error = "the first line is not a replay's head";
        }
        return false;
    }
    long long expected = 1;
    bool trailing = false;
    while (std::getline(lines, line)) {
        std::string_view body(line);
        if (!body.empty() && body.back() == ',') {
            body.remove_suffix(1); // records are written "record,\n"
        }
        const json r = json::parse(body, nullptr, false);
        // A half-written record ends up here, and so does a cut closing line, since text starting
        // with "]" is not JSON by itself. Only blank lines may follow it.
        if (r.is_discarded()) {
            // The cut is the last line; a bad line with more after it is damage.
            while (std::getline(lines, line)) {
                if (line.find_first_not_of(" \t\r") != std::string::npos) {
                    error = "a record that is not JSON in the middle";
                    return false;
                }
            }
            break;
        }
        std::string why;
        if (!ReadRecord(r, out, expected, trailing, why)) {
            // Assets and frames are kept in separate lists, so both sizes are added: after 2
            // assets and 3 frames, the failing record is number 6.
            error = fmt::format("record {}: {}", out.records.size() + out.assets.size() + 1, why);
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view GameVersion() {
    return "prismgun " PRISMGUN_VERSION;
}

// Each byte is XORed in before the multiplication, which is what makes this the 1a variant. Bytes
// are taken as unsigned char because a negative char would be sign-extended and flip the upper
// bits. The product wraps at 64 bits by design, and the buffer holds 16 digits and the terminator.
std::string Fnv1a64(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Tries the text as one JSON document first and turns to ParseCutOff only when that fails. A file
// that parses but has a bad field is refused whatever `anyway` says. `complete` becomes true only
// after the frame count at the end has been checked.
std::optional<Replay> Replay::Parse(const std::string& text, bool anyway, std::string& error) {
    Replay out;
    json doc;
    std::string parseError;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) { // bad syntax, or a number too large for a double
        parseError = e.what();
    }
    if (!parseError.empty()) {
        // Not JSON: a session cut off (its end missing) reads again only when asked to.
        Replay partial;
        std::string why;
        if (!ParseCutOff(text, partial, why)) {
            error = fmt::format("not a replay ({})", parseError);
            return std::nullopt;
        }
        if (!anyway) {
            error = fmt::format(
                "cut off after {} records (the session did not close it); --replay-anyway plays what "
                "it holds",
                partial.records.size());
            return std::nullopt;
        }
        // Returned with `complete` still false, which is how a caller can tell it from a session
        // that closed.
        return partial;
    }
    if (!ReadHeader(doc, out, error)) {
        return std::nullopt;
    }
    if (out.format != kReplayFormat) {
        // Another format's records may mean other things: nothing more is read.
        if (!anyway) {
            // Succeeds with only the header filled in and no records; the caller learns of the
            // format from Mismatch. With `anyway` the records are read under this format's rules
            // instead.
            return out;
        }
    }
    if (!doc.contains("records") || !doc["records"].is_array()) {
        error = "\"records\" must be a list";
        return std::nullopt;
    }
    if (!ReadRecords(doc["records"], out, error)) {
        return std::nullopt;
    }
    const json* end = doc.contains("end") ? &doc["end"] : nullptr;
    if (end == nullptr || !end->is_object() || !end->contains("frames") ||
        !(*end)["frames"].is_number_integer()) {
        error = "\"end\" must hold the number of \"frames\"";
        return std::nullopt;
    }
    long long frames = 0;
    // Only numbered frames count: frames 1 and 2 followed by a trailing record give 2, matching
    // the recorder, which doesn't count the trailing one.
    for (const ReplayRecord& r : out.records) {
        frames += r.frame > 0 ? 1 : 0;
    }
    if ((*end)["frames"].get<long long>() != frames) {
        error = fmt::format("the end counts {} frames, the file holds {}", (*end)["frames"].get<long long>(),
                            frames);
        return std::nullopt;
    }
    out.complete = true;
    return out;
}

// The size limit applies while reading, before any parsing. An error beginning "larger than" is
// reworded in megabytes, where the shift by 20 divides by 1048576; others pass through unchanged.
std::optional<Replay> Replay::Load(const std::string& file, bool anyway, std::string& error) {
    const std::optional<std::string> text = ReadFileCapped(file, limits::kMaxReplayBytes, error);
    if (!text) {
        if (error.starts_with("larger than")) {
            error = fmt::format("larger than {} MB", limits::kMaxReplayBytes >> 20);
        }
        return std::nullopt;
    }
    return Parse(*text, anyway, error);
}

namespace {

// An asset the replay was recorded with that is not the same here.
std::string OtherAssets(const ReplayAsset& asset, std::string_view how) {
    return fmt::format("recorded with other assets: {} {}", asset.path, how);
}

} // namespace

// Checks the format first, since a replay of another format may have come back from Parse without
// its assets. Then each asset is read again from disk and hashed, in recorded order, and the first
// difference is the one reported.
std::string Replay::Mismatch() const {
    if (format != kReplayFormat) {
        return fmt::format("recorded in replay format {}; this game ({}) reads format {}",
                           format < 0 ? std::string("?") : std::to_string(format), GameVersion(),
                           kReplayFormat);
    }
    for (const ReplayAsset& a : assets) {
        // The loader's own rules: a path under the root, a regular file, no link out, a size limit.
        const std::optional<fs::path> file = Resources::FindFile(a.path, "");
        if (!file) {
            const fs::path here = Resources::Root() / a.path;
            std::error_code ec;
            // symlink_status looks at the link itself, so a link whose target is gone counts as
            // present and isn't reported as missing.
            if (!fs::exists(fs::symlink_status(here, ec))) {
                return OtherAssets(a, "is missing here");
            }
            // FindFile gives no reason, so the path is checked again to find one. If the file
            // proves readable by itself, the message says that it leads out of the folder.
            const std::string why = CheckReadableFile(here);
            return OtherAssets(a, why.empty() ? std::string_view("leads out of the asset folder") : why);
        }
        std::string why;
        const std::optional<std::string> bytes = ReadFileCapped(*file, limits::kMaxPngBytes, why);
        if (!bytes) {
            return OtherAssets(a, why);
        }
        // The comparison is on text, so the recorded digest has to be in the same 16 lowercase
        // digits that Fnv1a64 writes.
        if (Fnv1a64(*bytes) != a.digest) {
            return OtherAssets(a, "differs");
        }
    }
    return {};
}

} // namespace engine

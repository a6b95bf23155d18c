/*
 * Parses the level configuration text into a LevelModel and turns what it finds wrong into problem
 * lines, kept in the report and logged. ReadLevelModel drives the work: it checks the root, reads
 * the entries in one pass, and judges "StartLevel" last, because its range depends on how many
 * levels were read. Reader does the key lookup and the reporting; CheckLevel judges an entry once
 * its strings are in. A fault at the root ends the read, while a fault in one entry does not.
 * ParseLevelIndex and the reader share ClassifyIndex, so they agree on which index is usable.
 */
#include "game/core/LevelConfigReader.h"

#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace Model {

namespace {

// Keeps the file's key order, so "the first of two keys" means the first in the file.
using Json = nlohmann::ordered_json;

// The four-iterator std::equal also compares lengths, so "Level" does not match "Levels". The
// characters go through unsigned char because std::tolower is undefined for negative values.
bool SameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string Quoted(std::string_view s) {
    // dump() escapes quotes and control characters, so a hostile value cannot break the line.
    return Json(std::string(s)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

enum class IndexText { Valid, NotInteger, OutOfRange };

// With 3 levels, "2" is Valid, "3" and "-1" are OutOfRange, and "" and "2x" are NotInteger.
IndexText ClassifyIndex(std::string_view text, size_t levelCount) {
    if (text.empty()) {
        return IndexText::NotInteger;
    }
    // from_chars takes an optional '-' and decimal digits only: no blanks, no '+', no hex.
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // Parsing stops at the first character that is no digit, so trailing text leaves ptr short of
    // end. A number too big for long long is still consumed whole, which lets it count as out of
    // range rather than as no integer.
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return IndexText::NotInteger;
    }
    // On overflow from_chars leaves value at 0, so without the ec test a huge number would pass as
    // index 0.
    if (ec == std::errc::result_out_of_range || value < 0 ||
        static_cast<unsigned long long>(value) >= levelCount) {
        return IndexText::OutOfRange;
    }
    return IndexText::Valid;
}

// WrongType is kept apart from Absent because ReadString has already reported it; callers must not
// report it a second time.
enum class KeyRead { Absent, WrongType, String };

// Keeps a reference to the report, which must outlive the reader.
class Reader {
public:
    explicit Reader(LevelsConfigReport& report) : report_(report) {}

    // An empty `where` stands for the root of the configuration.
    void Problem(const std::string& where, const std::string& what) {
        std::string line = where.empty() ? fmt::format("{}: {}", kLevelsConfigPath, what)
                                         : fmt::format("{}: {}: {}", kLevelsConfigPath, where, what);
        engine::Log::Warning(line);
        // The move empties `line`, so it has to come after the logging.
        report_.problems.push_back(std::move(line));
    }

    /// A problem that leaves no level to show at start.
    void StartProblem(const std::string& what) {
        // Problem appends the finished line, so back() is that same line with its path prefix. A
        // later call replaces the earlier startProblem.
        Problem("", what);
        report_.startProblem = report_.problems.back();
    }

    /// The value of the object's key `name` (letter case aside), the first in the file when it
    /// repeats (each repeat reported when `report`), or null.
    const Json* Find(const Json& object, std::string_view name, const std::string& where, bool report,
                     std::string* keyOut = nullptr) {
        // Points into `object`, so the result is good only while the parsed document lives
        // unchanged.
        const Json* found = nullptr;
        std::string foundKey;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!SameKey(it.key(), name)) {
                continue;
            }
            // The loop goes on after the first match to find repeats: with "levels" followed by
            // "Levels", the first is returned and the second reported.
            if (found == nullptr) {
                found = &it.value();
                foundKey = it.key();
            } else if (report) {
                Problem(where, fmt::format("key {} repeats {} (letter case aside); the first is used",
                                           Quoted(it.key()), Quoted(foundKey)));
            }
        }
        // Hands back the spelling used in the file, so that messages quote what the editor will
        // find there; empty when no key matched.
        if (keyOut != nullptr) {
            *keyOut = foundKey;
        }
        return found;
    }

    /// Sets `target` to the string value of key `name`; an absent key leaves it empty, a value of
    /// another JSON type is reported and leaves it empty.
    KeyRead ReadString(const Json& object, std::string_view name, const std::string& where,
                       std::string& target) {
        std::string key;
        const Json* v = Find(object, name, where, true, &key);
        if (v == nullptr) {
            return KeyRead::Absent;
        }
        // A JSON null lands here too: the key is present, so it counts as WrongType and not as
        // Absent.
        if (!v->is_string()) {
            Problem(where, fmt::format("{} is {}, not a string; left empty", Quoted(key), v->type_name()));
            return KeyRead::WrongType;
        }
        target = v->get<std::string>();
        return KeyRead::String;
    }

private:
    LevelsConfigReport& report_;
};

// A value of the wrong type was reported when read; only string values are checked here.
void CheckLevel(Reader& reader, const std::string& where, const Level& level, KeyRead color, KeyRead name) {
    if (color == KeyRead::Absent) {
        reader.Problem(where, "\"GunColor\" is missing; the level is played and the gun keeps its colour");
    } else if (color == KeyRead::String && !ParseGunColor(level.GunColor)) {
        reader.Problem(where,
                       fmt::format("\"GunColor\" {} is not one of \"Red\", \"Blue\", \"Green\", \"Pink\" "
                                   "(letter case matters); the level is played and the gun keeps its colour",
                                   Quoted(level.GunColor)));
    }
    if (name == KeyRead::Absent) {
        reader.Problem(where, "\"LevelName\" is missing; the level has no template and cannot be shown");
        return;
    }
    if (name != KeyRead::String) {
        return;
    }
    // Checked before the path is built, since an empty name would leave just the template folder.
    if (level.LevelName.empty()) {
        reader.Problem(where, "\"LevelName\" is empty; the level has no template and cannot be shown");
        return;
    }
    const std::string path = std::string(kLevelTemplateFolder) + level.LevelName;
    // The first message depends on the exact text "no such file" from Resources; if that wording
    // changes, a missing template falls through to the second message, which appends the reason.
    if (const std::string why = engine::Resources::WhyNotFound(path, ".prefab.json");
        why == "no such file" || !engine::Resources::CheckPath(path).empty()) {
        reader.Problem(where, fmt::format("\"LevelName\" {} has no template {}; the level cannot be shown",
                                          Quoted(level.LevelName), Quoted(path)));
    } else if (!why.empty()) {
        reader.Problem(where, fmt::format("\"LevelName\" {}: its template {} {}; the level cannot be shown",
                                          Quoted(level.LevelName), Quoted(path + ".prefab.json"), why));
    }
}

} // namespace

std::optional<int> ParseLevelIndex(std::string_view text, size_t levelCount) {
    if (ClassifyIndex(text, levelCount) != IndexText::Valid) {
        return std::nullopt;
    }
    int value = 0;
    // The text has already passed ClassifyIndex, so the result needs no check; the value is below
    // levelCount and fits an int as long as the count does.
    std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return value;
}

LevelsConfigReport ReadLevelModel(const std::optional<std::string>& text, LevelModel& model,
                                  const std::string& missing) {
    // Cleared before any early return, so a reused model never keeps levels from an earlier read.
    model = LevelModel{};
    LevelsConfigReport report;
    Reader reader(report);
    if (!text) {
        reader.StartProblem(fmt::format("{}; there are no levels", missing));
        return report;
    }
    Json root;
    try {
        root = Json::parse(*text);
    } catch (const Json::exception& e) {
        reader.StartProblem(fmt::format("not JSON ({}); there are no levels", e.what()));
        return report;
    }
    if (!root.is_object()) {
        reader.StartProblem(
            fmt::format("the text is {}, not a JSON object; there are no levels", root.type_name()));
        return report;
    }

    // Read ahead of "Levels" so that a wrong type is reported even when the levels turn out
    // unusable; the text itself is judged after the loop. The type problem is the last line
    // ReadString adds, after any about repeated keys, so back() below is the right one.
    const KeyRead start = reader.ReadString(root, "StartLevel", "", model.StartLevel);
    if (start == KeyRead::WrongType) {
        // A start index of the wrong type names no level: that line is what stops the start.
        report.startProblem = report.problems.back();
    }
    const Json* levels = reader.Find(root, "Levels", "", true);
    if (levels == nullptr) {
        reader.StartProblem("\"Levels\" is missing; there are no levels");
        return report;
    }
    if (!levels->is_array()) {
        reader.StartProblem(
            fmt::format("\"Levels\" is {}, not an array; there are no levels", levels->type_name()));
        return report;
    }
    // An empty array also counts as having levels; the range check at the end then reports that
    // there are none.
    report.hasLevels = true;

    for (size_t i = 0; i < levels->size(); ++i) {
        const Json& entry = (*levels)[i];
        std::string where = fmt::format("Levels[{}]", i);
        Level level;
        if (!entry.is_object()) {
            // Kept as an empty level, so the later levels keep their indices.
            reader.Problem(where,
                           fmt::format("is {}, not an object; the level is left empty", entry.type_name()));
            model.Levels.push_back(level);
            continue;
        }
        // Name the entry by its level name (when it has a usable one) in every line about it.
        if (const Json* name = reader.Find(entry, "LevelName", where, false);
            name != nullptr && name->is_string()) {
            where += fmt::format(" {}", Quoted(name->get<std::string>()));
        }
        // The lookup above ran with reporting off because ReadString searches "LevelName" again
        // and reports its repeats, which would otherwise appear twice.
        const KeyRead color = reader.ReadString(entry, "GunColor", where, level.GunColor);
        // The result is dropped: a missing "LevelIndex" is not a problem, though one of the wrong
        // type is still reported.
        reader.ReadString(entry, "LevelIndex", where, level.LevelIndex);
        const KeyRead name = reader.ReadString(entry, "LevelName", where, level.LevelName);
        CheckLevel(reader, where, level, color, name);
        // Added even when CheckLevel found faults, because the position in the list is the level's
        // index.
        model.Levels.push_back(std::move(level));
    }

    if (start == KeyRead::Absent) {
        reader.StartProblem("\"StartLevel\" is missing; no level is shown at start");
        return report;
    }
    // Already reported, and startProblem already set, right after the read.
    if (start == KeyRead::WrongType) {
        return report;
    }
    switch (ClassifyIndex(model.StartLevel, model.Levels.size())) {
    case IndexText::Valid:
        break;
    case IndexText::NotInteger:
        reader.StartProblem(
            fmt::format("\"StartLevel\" {} is not a decimal integer; no level is shown at start",
                        Quoted(model.StartLevel)));
        break;
    case IndexText::OutOfRange:
        // The empty case is split off because size() - 1 would wrap around on an unsigned 0; with
        // 3 levels the line says "0..2".
        reader.StartProblem(fmt::format(
            "\"StartLevel\" {} is out of range ({}); no level is shown at start", Quoted(model.StartLevel),
            model.Levels.empty() ? std::string("there are no levels")
                                 : fmt::format("0..{}", model.Levels.size() - 1)));
        break;
    }
    return report;
}

LevelModel ReadLevelModel(const std::string& text) {
    LevelModel model;
    ReadLevelModel(std::optional<std::string>(text), model);
    return model;
}

} // namespace Model

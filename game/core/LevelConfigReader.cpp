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

bool SameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string Quoted(std::string_view s) {
    // dump() escapes quotes and control characters, so a hostile value cannot break the line.
    return Json(std::string(s)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

enum class IndexText { Valid, NotInteger, OutOfRange };

IndexText ClassifyIndex(std::string_view text, size_t levelCount) {
    if (text.empty()) {
        return IndexText::NotInteger;
    }
    // from_chars takes an optional '-' and decimal digits only: no blanks, no '+', no hex.
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return IndexText::NotInteger;
    }
    if (ec == std::errc::result_out_of_range || value < 0 ||
        static_cast<unsigned long long>(value) >= levelCount) {
        return IndexText::OutOfRange;
    }
    return IndexText::Valid;
}

enum class KeyRead { Absent, WrongType, String };

class Reader {
public:
    explicit Reader(LevelsConfigReport& report) : report_(report) {}

    void Problem(const std::string& where, const std::string& what) {
        std::string line(kLevelsConfigPath);
        line += ": ";
        if (!where.empty()) {
            line += where + ": ";
        }
        line += what;
        engine::Log::Warning(line);
        report_.problems.push_back(std::move(line));
    }

    /// A problem that leaves no level to show at start.
    void StartProblem(const std::string& what) {
        Problem("", what);
        report_.startProblem = report_.problems.back();
    }

    /// The value of the object's key `name` (letter case aside), the first in the file when it
    /// repeats (each repeat reported when `report`), or null.
    const Json* Find(const Json& object, std::string_view name, const std::string& where, bool report,
                     std::string* keyOut = nullptr) {
        const Json* found = nullptr;
        std::string foundKey;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!SameKey(it.key(), name)) {
                continue;
            }
            if (found == nullptr) {
                found = &it.value();
                foundKey = it.key();
            } else if (report) {
                Problem(where, "key " + Quoted(it.key()) + " repeats " + Quoted(foundKey) +
                                   " (letter case aside); the first is used");
            }
        }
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
        if (!v->is_string()) {
            Problem(where, Quoted(key) + " is " + v->type_name() + ", not a string; left empty");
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
                       "\"GunColor\" " + Quoted(level.GunColor) +
                           " is not one of \"Red\", \"Blue\", \"Green\", \"Pink\" (letter case matters); "
                           "the level is played and the gun keeps its colour");
    }
    if (name == KeyRead::Absent) {
        reader.Problem(where, "\"LevelName\" is missing; the level has no template and cannot be shown");
        return;
    }
    if (name != KeyRead::String) {
        return;
    }
    if (level.LevelName.empty()) {
        reader.Problem(where, "\"LevelName\" is empty; the level has no template and cannot be shown");
        return;
    }
    const std::string path = std::string(kLevelTemplateFolder) + level.LevelName;
    if (const std::string why = engine::Resources::WhyNotFound(path, ".prefab.json");
        why == "no such file" || !engine::Resources::CheckPath(path).empty()) {
        reader.Problem(where, "\"LevelName\" " + Quoted(level.LevelName) + " has no template " +
                                  Quoted(path) + "; the level cannot be shown");
    } else if (!why.empty()) {
        reader.Problem(where, "\"LevelName\" " + Quoted(level.LevelName) + ": its template " +
                                  Quoted(path + ".prefab.json") + " " + why + "; the level cannot be shown");
    }
}

} // namespace

std::optional<int> ParseLevelIndex(std::string_view text, size_t levelCount) {
    if (ClassifyIndex(text, levelCount) != IndexText::Valid) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return value;
}

LevelsConfigReport ReadLevelModel(const std::optional<std::string>& text, LevelModel& model,
                                  const std::string& missing) {
    model = LevelModel{};
    LevelsConfigReport report;
    Reader reader(report);
    if (!text) {
        reader.StartProblem(missing + "; there are no levels");
        return report;
    }
    Json root;
    try {
        root = Json::parse(*text);
    } catch (const Json::exception& e) {
        reader.StartProblem(std::string("not JSON (") + e.what() + "); there are no levels");
        return report;
    }
    if (!root.is_object()) {
        reader.StartProblem(std::string("the text is ") + root.type_name() +
                            ", not a JSON object; there are no levels");
        return report;
    }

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
        reader.StartProblem(std::string("\"Levels\" is ") + levels->type_name() +
                            ", not an array; there are no levels");
        return report;
    }
    report.hasLevels = true;

    for (size_t i = 0; i < levels->size(); ++i) {
        const Json& entry = (*levels)[i];
        std::string where = "Levels[" + std::to_string(i) + "]";
        Level level;
        if (!entry.is_object()) {
            // Kept as an empty level, so the later levels keep their indices.
            reader.Problem(where, std::string("is ") + entry.type_name() +
                                      ", not an object; the level is left empty");
            model.Levels.push_back(level);
            continue;
        }
        // Name the entry by its level name (when it has a usable one) in every line about it.
        if (const Json* name = reader.Find(entry, "LevelName", where, false);
            name != nullptr && name->is_string()) {
            where += " " + Quoted(name->get<std::string>());
        }
        const KeyRead color = reader.ReadString(entry, "GunColor", where, level.GunColor);
        reader.ReadString(entry, "LevelIndex", where, level.LevelIndex);
        const KeyRead name = reader.ReadString(entry, "LevelName", where, level.LevelName);
        CheckLevel(reader, where, level, color, name);
        model.Levels.push_back(std::move(level));
    }

    if (start == KeyRead::Absent) {
        reader.StartProblem("\"StartLevel\" is missing; no level is shown at start");
        return report;
    }
    if (start == KeyRead::WrongType) {
        return report;
    }
    switch (ClassifyIndex(model.StartLevel, model.Levels.size())) {
    case IndexText::Valid:
        break;
    case IndexText::NotInteger:
        reader.StartProblem("\"StartLevel\" " + Quoted(model.StartLevel) +
                            " is not a decimal integer; no level is shown at start");
        break;
    case IndexText::OutOfRange:
        reader.StartProblem("\"StartLevel\" " + Quoted(model.StartLevel) + " is out of range (" +
                            (model.Levels.empty() ? std::string("there are no levels")
                                                  : "0.." + std::to_string(model.Levels.size() - 1)) +
                            "); no level is shown at start");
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

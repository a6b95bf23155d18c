/*
 * Checks how a level configuration text becomes a LevelModel and how defects in it are reported.
 * Most tests hand ReadLevelModel a text directly while a LogCapture is alive, then compare three
 * results that must agree: the model, the returned report and the logged lines. The fixture
 * supplies a temporary asset folder with two level templates, because the reader also looks for a
 * template behind each level name. The last test does without the fixture, points the resource
 * root at the repository's assets and reads the real configuration, so it can fail because of data
 * as well as code.
 */
#include "game/core/LevelConfigReader.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include "engine/resources/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

using Model::LevelModel;
using Model::ReadLevelModel;
using testing_support::LogCapture;

namespace {

class LevelConfigReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only these two names have a template, so an entry with another name, such as "Gamma"
        // below, draws the "has no template" line. Tests that expect no warning must stay with
        // Alpha and Beta.
        for (const char* name : {"Alpha", "Beta"}) {
            assets.Write(std::string("Prefabs/Levels/") + name + ".prefab.json",
                         std::string(R"({ "name": ")") + name + "\" }");
        }
    }
    testing_support::TempAssets assets;
};

// The second entry has no level index and the log must still be empty: an absent LevelIndex is
// accepted silently, while an absent GunColor, LevelName or StartLevel each gets a line in the
// next test.
TEST_F(LevelConfigReaderTest, KeysMatchIgnoringCaseUnknownKeysAreIgnoredAbsentOnesStayEmpty) {
    LogCapture log;
    LevelModel model;
    // The unknown keys sit at both levels of the text, and "Enemies" holds a number, which shows
    // that the demand for strings applies only to keys the reader knows.
    const auto report = ReadLevelModel(std::optional<std::string>(R"({
        "startlevel": "1",
        "Comment": "for the designer",
        "LEVELS": [
            { "GunColor": "Pink", "levelIndex": "one", "LevelName": "Alpha", "Enemies": 4 },
            { "guncolor": "Green", "LEVELNAME": "Beta" }
        ] })"),
                                       model);
    EXPECT_TRUE(report.hasLevels);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(model.StartLevel, "1");
    ASSERT_EQ(model.Levels.size(), 2u);
    EXPECT_EQ(model.Levels[0].GunColor, "Pink");
    EXPECT_EQ(model.Levels[0].LevelIndex, "one");
    EXPECT_EQ(model.Levels[0].LevelName, "Alpha");
    EXPECT_EQ(model.Levels[1].GunColor, "Green");
    EXPECT_EQ(model.Levels[1].LevelIndex, "");
    EXPECT_EQ(model.Levels[1].LevelName, "Beta");
    // StartLevel counts from zero: "1" with two levels is within 0..1 and picks the second entry,
    // Beta.
    EXPECT_EQ(Model::ParseLevelIndex(model.StartLevel, model.Levels.size()), 1);
}

// Each case carries exactly one defect in an otherwise valid text, so one line is the whole
// expected output. A new case needs the same care, since a second defect would add a second line.
TEST_F(LevelConfigReaderTest, EveryBadInputGivesOneLineNamingTheFileTheEntryAndTheProblem) {
    const std::string good = R"({ "GunColor": "Red", "LevelIndex": "1", "LevelName": "Alpha" })";
    // Both arguments are pasted in as raw JSON, so the caller supplies the quotes: "\"0\"" becomes
    // the string "0", while "0" becomes a number and is a defect. The second entry lands at
    // Levels[1], which is the index the expected lines name.
    const auto config = [&](const std::string& start, const std::string& second) {
        return R"({ "StartLevel": )" + start + R"(, "Levels": [ )" + good + ", " + second + " ] }";
    };
    // This entry leaves out LevelIndex, which draws no warning, so it serves as the valid second
    // entry in the cases about StartLevel.
    const std::string beta = R"({ "GunColor": "Blue", "LevelName": "Beta" })";
    // An entry that is no object still counts as a level, so later entries keep their indices and
    // such cases expect 2 levels. For the start, text that is no integer and an integer outside
    // the list give different lines: " 1" is not decimal, but "2" with two levels is out of range
    // 0..1. The twenty-digit value does not fit in 64 bits and must still be called out of range.
    const struct {
        const char* label;
        std::optional<std::string> text;
        std::string line; // the one warning, whole
        size_t levels;    // levels the model keeps
        bool stopsStart;  // the line is the one that leaves no level to show at start
    } cases[] = {
        {"no text", std::nullopt, "Config/LevelsConfig: no such text resource; there are no levels", 0, true},
        {"not an object", std::string("[1, 2]"),
         "Config/LevelsConfig: the text is array, not a JSON object; there are no levels", 0, true},
        {"Levels missing", std::string(R"({ "StartLevel": "0" })"),
         "Config/LevelsConfig: \"Levels\" is missing; there are no levels", 0, true},
        {"Levels not an array", std::string(R"({ "StartLevel": "0", "Levels": { "GunColor": "Red" } })"),
         "Config/LevelsConfig: \"Levels\" is object, not an array; there are no levels", 0, true},
        {"an entry that is not an object", config("\"0\"", "\"Beta\""),
         "Config/LevelsConfig: Levels[1]: is string, not an object; the level is left empty", 2, false},
        {"a number for a text",
         config("\"0\"", R"({ "GunColor": "Blue", "LevelIndex": 2, "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": \"LevelIndex\" is number, not a string; left empty", 2,
         false},
        {"a number for the colour", config("\"0\"", R"({ "GunColor": 1, "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": \"GunColor\" is number, not a string; left empty", 2,
         false},
        {"a number for the start", config("0", beta),
         "Config/LevelsConfig: \"StartLevel\" is number, not a string; left empty", 2, true},
        {"start not decimal", config("\"first\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \"first\" is not a decimal integer; no level is shown at start",
         2, true},
        {"start with a sign", config("\"+1\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \"+1\" is not a decimal integer; no level is shown at start", 2,
         true},
        {"start with blanks", config("\" 1\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \" 1\" is not a decimal integer; no level is shown at start", 2,
         true},
        {"start past the end", config("\"2\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \"2\" is out of range (0..1); no level is shown at start", 2,
         true},
        {"start negative", config("\"-1\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \"-1\" is out of range (0..1); no level is shown at start", 2,
         true},
        {"start huge", config("\"99999999999999999999\"", beta),
         "Config/LevelsConfig: \"StartLevel\" \"99999999999999999999\" is out of range (0..1); no level is "
         "shown at "
         "start",
         2, true},
        {"start absent", R"({ "Levels": [ )" + good + " ] }",
         "Config/LevelsConfig: \"StartLevel\" is missing; no level is shown at start", 1, true},
        {"colour in lower case", config("\"0\"", R"({ "GunColor": "blue", "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": \"GunColor\" \"blue\" is not one of \"Red\", \"Blue\", "
         "\"Green\", "
         "\"Pink\" (letter case matters); the level is played and the gun keeps its colour",
         2, false},
        {"colour unknown", config("\"0\"", R"({ "GunColor": "Purple", "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": \"GunColor\" \"Purple\" is not one of \"Red\", \"Blue\", "
         "\"Green\", "
         "\"Pink\" (letter case matters); the level is played and the gun keeps its colour",
         2, false},
        {"colour absent", config("\"0\"", R"({ "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": \"GunColor\" is missing; the level is played and the gun "
         "keeps its colour",
         2, false},
        {"a name without a template", config("\"0\"", R"({ "GunColor": "Blue", "LevelName": "Gamma" })"),
         "Config/LevelsConfig: Levels[1] \"Gamma\": \"LevelName\" \"Gamma\" has no template "
         "\"Prefabs/Levels/Gamma\"; the level cannot be shown",
         2, false},
        {"a name that leaves the folder",
         config("\"0\"", R"({ "GunColor": "Blue", "LevelName": "../Levels/Beta" })"),
         "Config/LevelsConfig: Levels[1] \"../Levels/Beta\": \"LevelName\" \"../Levels/Beta\" has no "
         "template "
         "\"Prefabs/Levels/../Levels/Beta\"; the level cannot be shown",
         2, false},
        {"a name absent", config("\"0\"", R"({ "GunColor": "Blue" })"),
         "Config/LevelsConfig: Levels[1]: \"LevelName\" is missing; the level has no template and cannot be "
         "shown",
         2, false},
        {"a key twice in two cases",
         config("\"0\"", R"({ "GunColor": "Blue", "guncolor": "Red", "LevelName": "Beta" })"),
         "Config/LevelsConfig: Levels[1] \"Beta\": key \"guncolor\" repeats \"GunColor\" (letter case "
         "aside); the "
         "first is used",
         2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        LevelModel model;
        const auto report = ReadLevelModel(c.text, model);
        // This has to be an ASSERT, because the checks below index the first line. The message
        // tests for an empty list itself, as it is also built when nothing was logged.
        ASSERT_EQ(log.lines().size(), 1u) << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_EQ(log.lines()[0].text, c.line);
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
        // The report carries the same text as the log, whole, so a caller can show the problem
        // without reading the log.
        EXPECT_EQ(report.problems, std::vector<std::string>{c.line});
        EXPECT_EQ(model.Levels.size(), c.levels);
        EXPECT_EQ(report.hasLevels, c.levels > 0);
        // The start problem repeats the full line when no level can be shown at start, and stays
        // empty for defects that touch a single level only.
        EXPECT_EQ(report.startProblem, c.stopsStart ? c.line : std::string());
    }
}

TEST_F(LevelConfigReaderTest, TextThatIsNotJsonIsReportedWithTheParsersReason) {
    // The texts are an empty one, one cut off in the middle, one in another notation, and one with
    // a UTF-8 byte order mark before brackets that close in the wrong order.
    for (const char* text : {"", "{ \"Levels\": [", "StartLevel = 0", "\xEF\xBB\xBF{ \"Levels\": [ } ]"}) {
        SCOPED_TRACE(text);
        LogCapture log;
        LevelModel model;
        // The model is filled beforehand to prove that a failed read clears it; otherwise a value
        // from an earlier read could pass for the current one.
        model.StartLevel = "stale";
        const auto report = ReadLevelModel(std::optional<std::string>(text), model);
        ASSERT_EQ(log.lines().size(), 1u);
        // Finding the prefix from position 0 at position 0 means the line starts with it. Only the
        // text around the parser's reason is compared, as the reason itself is worded by the JSON
        // library.
        EXPECT_EQ(log.lines()[0].text.rfind("Config/LevelsConfig: not JSON (", 0), 0u) << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find("); there are no levels"), std::string::npos);
        EXPECT_FALSE(report.hasLevels);
        EXPECT_TRUE(model.StartLevel.empty());
        EXPECT_TRUE(model.Levels.empty());
    }
}

TEST_F(LevelConfigReaderTest, TheUseSiteParsersAreStrictAndSilent) {
    LogCapture log;
    const struct {
        const char* text;
        size_t count;
        // Empty both for text that is no integer and for an index outside 0..count-1; the parser
        // does not tell the two apart. "-0" passes because its value is 0, "4" is the last index
        // of five, and with a count of 0 even "0" is refused.
        std::optional<int> index;
    } indices[] = {
        {"0", 5, 0},
        {"4", 5, 4},
        {"5", 5, std::nullopt},
        {"-0", 5, 0},
        {"-1", 5, std::nullopt},
        {"", 5, std::nullopt},
        {"1 ", 5, std::nullopt},
        {"0x1", 5, std::nullopt},
        {"1e0", 5, std::nullopt},
        {"0", 0, std::nullopt},
    };
    for (const auto& c : indices) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Model::ParseLevelIndex(c.text, c.count), c.index);
    }
    EXPECT_EQ(Model::ParseGunColor("Green"), ColorEeum::Green);
    EXPECT_FALSE(Model::ParseGunColor("green"));
    EXPECT_FALSE(Model::ParseGunColor(" Red"));
    // Colours are accepted by name only, so a digit is not taken as an enum value.
    EXPECT_FALSE(Model::ParseGunColor("0"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(LevelsConfigAssetTest, TheShippedConfigurationHasFiveStartableLevels) {
    // The root is global state that other tests depend on, so the previous one is remembered here
    // and put back after ReadLevelModel, whose template lookup needs the root too.
    const std::filesystem::path previous = engine::Resources::Root();
    engine::Resources::SetRoot(testing_support::RepoAssets());
    const std::optional<std::string> text = engine::Resources::ReadText("Config/LevelsConfig");
    ASSERT_TRUE(text);
    LogCapture log;
    LevelModel model;
    const auto report = ReadLevelModel(text, model);
    engine::Resources::SetRoot(previous);
    EXPECT_TRUE(report.hasLevels);
    ASSERT_EQ(model.Levels.size(), 5u);
    EXPECT_TRUE(Model::ParseLevelIndex(model.StartLevel, model.Levels.size()));
    for (size_t i = 0; i < model.Levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Model::ParseGunColor(model.Levels[i].GunColor));
        // LevelIndex and LevelName in the data count from one, unlike StartLevel: element 0 holds
        // "1" and "Level1".
        EXPECT_EQ(model.Levels[i].LevelIndex, std::to_string(i + 1));
        EXPECT_EQ(model.Levels[i].LevelName, "Level" + std::to_string(i + 1));
    }
    // The level components are LevelBase and Level1 to Level4: each template's root carries the
    // one of its number, and level 5's root Level4.
    const char* kinds[] = {"Level1", "Level2", "Level3", "Level4", "Level4"};
    for (size_t i = 0; i < model.Levels.size(); ++i) {
        const Model::Level& level = model.Levels[i];
        SCOPED_TRACE(level.LevelName);
        // The template is opened by its full path rather than through Resources, because the root
        // has already been put back.
        std::ifstream file(testing_support::RepoAssets() / "Prefabs/Levels" /
                           (level.LevelName + ".prefab.json"));
        ASSERT_TRUE(file);
        const nlohmann::json root = nlohmann::json::parse(file);
        ASSERT_EQ(root["components"].size(), 1u);
        // Indexing the five kinds relies on the earlier assertion that there are exactly five
        // levels.
        EXPECT_EQ(root["components"][0]["type"], kinds[i]);
    }
    // Templates are checked too; the level templates are their own assets (and their own tests).
    for (const std::string& p : report.problems) {
        // A problem of another sort, such as an unknown colour or a bad start, fails here and
        // prints its whole line.
        EXPECT_NE(p.find("has no template"), std::string::npos) << p;
    }
}

} // namespace

// The level check on the shipped assets and on broken copies of them: each broken copy changes one
// thing the game's rules hang on, and the check must name that problem and exit 1.
#include "game/levelcheck/LevelCheck.h"

#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"

#include "engine/resources/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using nlohmann::json;
using Vantrok::GameLogic::LevelCheckOptions;
using Vantrok::GameLogic::RunLevelCheck;

namespace {

const char* const kConfig = "Config/LevelsConfig.json";
const char* const kLevel2 = "Prefabs/Levels/Level2.prefab.json";

// The code starts at -1, which matches neither of the results the tests expect, 0 for a clean
// check and 1 for a problem.
struct CheckRun {
    int code = -1;
    std::string out;
};

/// Runs the check on `assets` (the structure only unless `options` say otherwise).
CheckRun Check(const std::filesystem::path& assets, LevelCheckOptions options = {false}) {
    // The asset root is shared by the whole program, so the old one is kept here and put back
    // after the run; otherwise later tests would read from this copy.
    const std::filesystem::path previous = engine::Resources::Root();
    engine::Resources::SetRoot(assets);
    std::ostringstream out;
    CheckRun r;
    r.code = RunLevelCheck(out, options);
    r.out = out.str();
    engine::Resources::SetRoot(previous);
    return r;
}

// Parsing throws on a missing or malformed file, so a wrong path ends the test instead of yielding
// an empty document.
json Read(const testing_support::AssetCopy& copy, const std::string& relative) {
    std::ifstream in(copy.root() / relative);
    return json::parse(in);
}

// Loads the whole file, lets the edit change it in place and writes it back, so an edit must take
// its argument by reference and leave alone what it does not mean to break.
void Edit(const testing_support::AssetCopy& copy, const std::string& relative,
          const std::function<void(json&)>& edit) {
    json j = Read(copy, relative);
    edit(j);
    copy.Write(relative, j.dump(1));
}

// Returns a reference into the parent's array, so edits through it reach the document. It stops
// being valid once that array grows or loses an element; take it again after such a change. A
// missing name throws, so a renamed node in the assets shows up as an error and not as an edit
// that did nothing.
json& Child(json& node, const std::string& name) {
    for (json& c : node["children"]) {
        if (c.value("name", "") == name) {
            return c;
        }
    }
    throw std::runtime_error("the shipped asset has no node " + name);
}

json& EnemyColour(json& enemy) {
    return enemy["overrides"][0]["fields"]["colorEeum"];
}

/// The output line that starts with `start`, or "".
std::string LineStarting(const std::string& out, const std::string& start) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so "Level2:" inside a
        // later part of a line does not count.
        if (line.rfind(start, 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(LevelCheck, ShippedAssetsAreFiveOkLevels) {
    // The whole output is compared, so the order of the levels, the stage counts and the colour
    // tallies are all pinned. A change to the shipped levels has to be matched here.
    const CheckRun r = Check(testing_support::RepoAssets());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "Level1: ok (2 stages, 3 enemies: Red 3)\n"
                     "Level2: ok (2 stages, 5 enemies: Red 2, Blue 3)\n"
                     "Level3: ok (2 stages, 7 enemies: Red 2, Green 2, Pink 3)\n"
                     "Level4: ok (2 stages, 9 enemies: Red 2, Blue 3, Green 2, Pink 2)\n"
                     "Level5: ok (2 stages, 10 enemies: Red 3, Blue 2, Green 2, Pink 3)\n");
}

// The problem text must stand in the first line that begins with the given start. Config-wide
// problems are reported under the config's name, those of one level under the level's name.
struct BrokenCopy {
    const char* name;
    const char* file;
    std::function<void(json&)> edit;
    const char* line;    ///< the start of the line that must name the problem
    const char* problem; ///< a part of that line
};

TEST(LevelCheck, EachBrokenCopyNamesItsProblemAndFails) {
    const BrokenCopy cases[] = {
        // ---- configuration ----
        {"entry not an object", kConfig, [](json& j) { j["Levels"][1] = "Level2"; }, "Config/LevelsConfig",
         "Levels[1]: is string, not an object"},
        {"entry without LevelIndex", kConfig, [](json& j) { j["Levels"][2].erase("LevelIndex"); },
         "Level3:", "no \"LevelIndex\" text"},
        {"unknown GunColor", kConfig, [](json& j) { j["Levels"][0]["GunColor"] = "Purple"; },
         "Config/LevelsConfig", "\"GunColor\" \"Purple\" is not one of"},
        {"LevelName without a template", kConfig, [](json& j) { j["Levels"][3]["LevelName"] = "Level9"; },
         "Level9:", "Prefabs/Levels/Level9"},
        {"StartLevel out of range", kConfig, [](json& j) { j["StartLevel"] = "5"; }, "Config/LevelsConfig",
         "\"StartLevel\" \"5\" is out of range"},
        // ---- structure ----
        {"no level component", kLevel2, [](json& j) { j["components"] = json::array(); },
         "Level2:", "the root \"Level2\" has no level component"},
        {"stage under another stage", kLevel2,
         [](json& j) {
             // A copy, whose nextStartPost is rewritten for its new place so that the nesting is
             // the one thing wrong. The original, at index 1, is removed after the copy has been
             // added to Stage1.
             json stage = Child(j, "Stage2");
             stage["components"][0]["fields"]["nextStartPost"] = "Stage1/Stage2/NextPos";
             Child(j, "Stage1")["children"].push_back(stage);
             j["children"].erase(1);
         },
         "Level2:", "stage \"Stage1/Stage2\" is not a direct child of the level root"},
        {"finishing stage first", kLevel2,
         [](json& j) {
             // Copied before the erase, which would leave a reference pointing at the wrong
             // element. Putting it in front turns [enemy, enemy, finishing] into [finishing,
             // enemy, enemy].
             json finish = j["children"][2];
             j["children"].erase(2);
             j["children"].insert(j["children"].begin(), finish);
         },
         "Level2:",
         "the stages are [finishing, enemy, enemy], not two enemy stages and then the finishing stage"},
        {"enemies not direct children of their stage", kLevel2,
         [](json& j) {
             json& stage = Child(j, "Stage1");
             // The first two children, the enemies, are copied into the new group before the
             // stage's list is replaced. The third child stays directly under the stage, so the
             // enemies' depth is all that changes.
             json group = {{"name", "Group"},
                           {"children", json::array({stage["children"][0], stage["children"][1]})}};
             stage["children"] = json::array({group, stage["children"][2]});
         },
         "Level2:", "stage \"Stage1\" has no enemy as a direct child"},
        {"nextStartPost left out", kLevel2,
         [](json& j) { Child(j, "Stage2")["components"][0].erase("fields"); },
         "Level2:", "stage \"Stage2\": \"nextStartPost\" names no node"},
        {"nextStartPost names a missing node", kLevel2,
         [](json& j) { Child(j, "Stage1")["components"][0]["fields"]["nextStartPost"] = "Stage1/Nowhere"; },
         "Level2:", "no node at path \"Stage1/Nowhere\""},
        {"no WinEffect", kLevel2, [](json& j) { Child(j, "WinEffect")["name"] = "Fireworks"; },
         "Level2:", "there is no \"WinEffect\" node"},
        // ---- enemies ----
        {"unknown colour name", kLevel2,
         [](json& j) { EnemyColour(Child(Child(j, "Stage1"), "Enemy1")) = "Purple"; },
         "Level2:", "unknown value \"Purple\""},
        {"colour number out of range", kLevel2,
         [](json& j) { EnemyColour(Child(Child(j, "Stage2"), "Enemy3")) = 9; },
         "Level2:", "enemy \"Stage2/Enemy3\" has no known colour (9)"},
        {"GunColor of no stage-1 enemy", kConfig, [](json& j) { j["Levels"][1]["GunColor"] = "Green"; },
         "Level2:", "\"GunColor\" Green is not the colour of any enemy of stage \"Stage1\""},
        {"an enemy the colour panel does not count", kLevel2,
         [](json& j) {
             // The extra enemy hangs under NextPos and not directly under the stage, which keeps
             // its Pink out of the panel's count. The panel then has Red and Blue, while the
             // enemies have three colours.
             json& post = Child(Child(j, "Stage2"), "NextPos");
             json hidden = Child(Child(j, "Stage2"), "Enemy1");
             hidden["name"] = "Hidden";
             EnemyColour(hidden) = "Pink";
             hidden["position"] = {0, -1, -10};
             post["children"] = json::array({hidden});
         },
         "Level2:",
         "the colour panel will count 2 colours (Red, Blue) but the enemies have 3 (Red, Blue, Pink)"},
        {"a later enemy within the shot range", kLevel2,
         [](json& j) {
             // At this place the enemy is 15.0 m from where the player stands in Stage1, under the
             // 25.0 m range, so it could be shot a stage too early.
             Child(Child(j, "Stage2"), "Enemy1")["position"] = {0.0, 0, 5.0};
         },
         "Level2:",
         "enemy \"Stage2/Enemy1\" stands 15.0 m from the Stage1 position, within the shot range (25.0 m)"},
        {"an enemy inside the player's trigger", kLevel2,
         [](json& j) {
             // The rig stands at z = -10, so z = -9.5 leaves the 0.5 m named in the message.
             Child(Child(j, "Stage1"), "Enemy1")["position"] = {0.0, 0, -9.5};
         },
         "Level2:", "enemy \"Stage1/Enemy1\" stands 0.5 m from the rig, inside the player's trigger"},
    };
    for (const BrokenCopy& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that one case's damage cannot show up in the next.
        testing_support::AssetCopy copy;
        Edit(copy, c.file, c.edit);
        const CheckRun r = Check(copy.root());
        EXPECT_EQ(r.code, 1) << r.out;
        // LineStarting gives "" when no line fits, and the search in it then finds nothing, so a
        // missing line fails the same way as a line without the problem text.
        EXPECT_NE(LineStarting(r.out, c.line).find(c.problem), std::string::npos) << r.out;
    }
}

// The play part on one level: enemies that stand still, one of them out of the gun's reach, can
// neither be cleared by the autoplayer nor make an idle player lose.
TEST(LevelCheck, PlayNamesALevelThatCannotBeWonOrLost) {
    testing_support::AssetCopy copy;
    // Keeps the first level alone, so that one level is played and the output is a single line.
    Edit(copy, kConfig, [](json& j) { j["Levels"] = json::array({j["Levels"][0]}); });
    Edit(copy, "Prefabs/Enemies/Enemy.prefab.json", [](json& j) {
        // A std::function, because a lambda has to be able to name itself to recurse. It captures
        // itself by reference, which holds as the walk finishes inside this edit.
        std::function<void(json&)> stop = [&](json& node) {
            if (node.contains("components")) {
                for (json& c : node["components"]) {
                    if (c["type"] == "EnemyMove") {
                        // Written whether or not the prefab already has the field, so the default
                        // speed cannot apply.
                        c["fields"]["speed"] = 0.0;
                    }
                }
            }
            if (node.contains("children")) {
                for (json& child : node["children"]) {
                    stop(child);
                }
            }
        };
        stop(j);
    });
    Edit(copy, "Prefabs/Levels/Level1.prefab.json", [](json& j) {
        // With the rig at z = -10 this is 40 m away, well beyond the 25 m shot range, and with a
        // speed of 0 the enemy does not come closer.
        Child(Child(j, "Stage1"), "Enemy1")["position"] = {0.0, 0, 30.0};
    });
    LevelCheckOptions options;
    // Each limit bounds one of the two plays, the autoplayer's and the idle player's. They show up
    // in the expected text as 20.0 s, so change both together.
    options.winLimit = 20.0;
    options.idleLimit = 20.0;
    const CheckRun r = Check(copy.root(), options);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, "Level1: the autoplayer did not finish it within 20.0 s; an idle player did not lose it "
                     "within 20.0 s\n");
}

} // namespace

namespace {

// Both callbacks write into one list, so the list shows how their calls interleave. If the lines
// were held back to the end, the five "check" entries would come first and the comparison would
// fail.
TEST(LevelCheckStreamTest, EachLevelsLineComesAsSoonAsThatLevelIsChecked) {
    testing_support::AssetCopy copy;
    std::vector<std::string> events;
    LevelCheckOptions options{false};
    options.onLevel = [&](std::size_t index, std::size_t count) {
        // The index counts from 0 and the text from 1, so index 0 of 5 becomes "check 1 of 5".
        events.push_back("check " + std::to_string(index + 1) + " of " + std::to_string(count));
    };
    // Keeps what stands before the first colon: "Level1: ok (2 stages, ...)" becomes "Level1", so
    // the test does not depend on the levels' contents.
    options.onLine = [&](const std::string& line) { events.push_back(line.substr(0, line.find(':'))); };
    const CheckRun r = Check(copy.root(), options);
    EXPECT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> expected = {"check 1 of 5", "Level1", "check 2 of 5", "Level2",
                                               "check 3 of 5", "Level3", "check 4 of 5", "Level4",
                                               "check 5 of 5", "Level5"};
    EXPECT_EQ(events, expected);
}

} // namespace

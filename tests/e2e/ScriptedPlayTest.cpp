// The real game driven by a script, read back from its trace, as outside tools drive it.
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/render/ScriptCamera.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const json* Find(const json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) {
        return &node;
    }
    if (node.is_object() && node.contains("children")) {
        for (const json& k : node["children"]) {
            if (const json* f = Find(k, name)) {
                return f;
            }
        }
    }
    return nullptr;
}

const json* Component(const json& node, const std::string& type) {
    for (const json& c : node["components"]) {
        if (c["type"] == type) {
            return &c;
        }
    }
    return nullptr;
}

struct PlayRecord {
    std::vector<std::string> lines;
    std::vector<json> dumps;
};

PlayRecord Play(const std::string& scriptText, double seconds) {
    // Level 2 (blue and red enemies) is the start level of this copy.
    testing_support::AssetCopy assets;
    assets.Write("Config/LevelsConfig.json", R"({"StartLevel": "1", "Levels": [
        {"GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1"},
        {"GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2"}]})");
    engine::Trace trace;
    testing_support::GameSession game(assets.root());
    EXPECT_TRUE(game.booted());
    engine::RunOptions options;
    std::string error;
    options.script = engine::Script::Parse(scriptText, error);
    EXPECT_TRUE(options.script) << error;
    options.trace = &trace;
    options.worldToScreen = &engine::MainCameraScreenPoint;
    options.seconds = seconds;
    engine::RunHeadless(game.world(), options);
    PlayRecord run;
    run.lines = trace.lines();
    for (const json& r : trace.Records()) {
        if (r["type"] == "dump") {
            run.dumps.push_back(r);
        }
    }
    return run;
}

TEST(ScriptedPlayTest, TapKeyAndShotsThroughAScriptAndTheSameTraceEveryRun) {
    const std::string script = R"([
        {"t": 0.5, "dump": "tag:UIRoot"},
        {"t": 1.0, "tap": [640, 360]},
        {"t": 1.3, "dump": "UIRoot"},
        {"t": 1.5, "key": "1"},
        {"t": 2.0, "dump": "CameraRig/Body/Player/Gun"},
        {"t": 2.1, "tapWorld": [1.6, 1.15, 1.0]},
        {"t": 2.4, "tapWorld": [1.6, 1.0, 1.0]},
        {"t": 3.5, "dump": "CameraRig/Body/Player/Gun/RedGun"},
        {"t": 40.0, "dump": "UIRoot"},
        {"t": 40.5, "key": "Return"},
        {"t": 41.0, "dump": "UIRoot"},
        {"t": 41.0, "quit": true}
    ])";
    const PlayRecord a = Play(script, 45.0);
    ASSERT_EQ(a.dumps.size(), 6u);

    // The main panel waits for the tap.
    EXPECT_NE(Find(a.dumps[0]["tree"], "MainPanel"), nullptr);
    // After the tap: the colour panel shows one button per enemy colour of the level.
    const json* group = Find(a.dumps[1]["tree"], "ButtonGroup");
    ASSERT_NE(group, nullptr);
    std::map<std::string, bool> shown;
    for (const json& b : (*group)["children"]) {
        shown[b["name"]] = b["active"];
    }
    EXPECT_EQ(shown,
              (std::map<std::string, bool>{
                  {"ButtonRed", true}, {"ButtonBlue", true}, {"ButtonGreen", false}, {"ButtonPink", false}}));
    EXPECT_FALSE(Find(a.dumps[1]["tree"], "MainPanel")->at("active").get<bool>());

    // Key 1 turned the gun to red.
    const json& gun = a.dumps[2]["tree"];
    EXPECT_TRUE(Find(gun, "RedGun")->at("active").get<bool>());
    EXPECT_FALSE(Find(gun, "BlueGun")->at("active").get<bool>());
    EXPECT_EQ((*Component(*Find(gun, "RedGun"), "Weapon"))["fields"]["CurrentColor"], "Red");

    // The shots at the red enemy took balls, which came back as gun balls.
    const json* weapon = Component(a.dumps[3]["tree"], "Weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_GT((*weapon)["fields"]["gunBalls"].size(), 0u);

    // Left alone, the level is lost; Return restarts it under the main panel.
    EXPECT_TRUE(Find(a.dumps[4]["tree"], "LosePanel")->at("active").get<bool>());
    EXPECT_FALSE(Find(a.dumps[5]["tree"], "LosePanel")->at("active").get<bool>());
    EXPECT_TRUE(Find(a.dumps[5]["tree"], "MainPanel")->at("active").get<bool>());

    const PlayRecord b = Play(script, 45.0);
    EXPECT_EQ(a.lines, b.lines) << "the same script gives the same trace";
}

} // namespace

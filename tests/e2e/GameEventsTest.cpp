// Game events read back from the trace, as outside tools read them: a shot's event names the
// balls the enemy dumps show it took. (The level events are checked against the level lines in the
// play report's five-level run.)
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/object/World.h"
#include "engine/render/ScriptCamera.h"
#include "engine/resources/Resources.h"
#include "tests/support/ShotRange.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The first ball of the named enemy's spine that faces the camera.
engine::Vec3 FrontSpineBall(const std::string& enemyName) {
    const std::vector<engine::Vec3> balls = testing_support::FrontSpineBalls(enemyName);
    if (balls.empty()) {
        ADD_FAILURE() << "no front spine ball on " << enemyName;
        return engine::Vec3(0.0f);
    }
    return balls.front();
}

using GameEventsTest = testing_support::RepoAssetsTest;

TEST_F(GameEventsTest, AShotsEventCountsTheBallsTheDumpsSayItTook) {
    // The shot test range: a red gun, a red enemy and a blue one standing still.
    engine::World world;
    ASSERT_TRUE(
        world.LoadScene(engine::Resources::SceneBuildIndex("ShotTest"), engine::LoadSceneMode::Single));
    world.Frame(1.0f / 60.0f); // bodies generate on their first frame
    world.Frame(1.0f / 60.0f);
    struct Case {
        const char* what;
        engine::Vec3 aim;
        const char* firstHit;
        bool takes;
    };
    const Case cases[] = {
        {"the red enemy's spine", FrontSpineBall("Enemy1"), "ball", true},
        {"the blue enemy's spine", FrontSpineBall("Enemy2"), "ball", false},
        {"the sky", engine::Vec3(0.0f, 60.0f, 40.0f), "nothing", false},
        {"the red enemy again", FrontSpineBall("Enemy1"), "ball", true},
    };
    json steps = json::array();
    double t = 1.0;
    for (const Case& c : cases) {
        for (const char* enemy : {"Enemies/Enemy1", "Enemies/Enemy2"}) {
            steps.push_back({{"t", t - 0.2}, {"dump", enemy}});
            steps.push_back({{"t", t}, {"dump", enemy}}); // answered after the frame of the shot
        }
        steps.push_back({{"t", t}, {"tapWorld", {c.aim.x, c.aim.y, c.aim.z}}});
        t += 0.5;
    }
    std::string error;
    engine::RunOptions options;
    options.script = engine::Script::Parse(steps.dump(), error);
    ASSERT_TRUE(options.script) << error;
    engine::Trace trace;
    options.trace = &trace;
    options.worldToScreen = &engine::MainCameraScreenPoint;
    options.seconds = t;
    engine::RunHeadless(world, options);

    std::vector<json> shots;
    std::vector<int> held; // both enemies' balls at each pair of dumps
    for (const json& r : trace.Records()) {
        if (r["type"] == "event" && r["name"] == "shot") {
            shots.push_back(r["data"]);
        } else if (r["type"] == "dump") {
            if (r["path"] == "Enemies/Enemy1") {
                held.push_back(testing_support::HeldBalls(r["tree"]));
            } else {
                held.back() += testing_support::HeldBalls(r["tree"]);
            }
        }
    }
    ASSERT_EQ(shots.size(), std::size(cases));
    ASSERT_EQ(held.size(), 2 * std::size(cases));
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int taken = held[2 * i] - held[2 * i + 1];
        EXPECT_EQ(shots[i]["taken"], taken);
        EXPECT_EQ(shots[i]["first_hit"], cases[i].firstHit);
        EXPECT_EQ(shots[i]["colour"], "Red");
        EXPECT_EQ(taken > 0, cases[i].takes) << taken;
    }
}

} // namespace

// The shot from the outside: the shot test scene run headless by a script of taps on one enemy,
// read back only from the trace (the balls leaving its bodies, the gun balls arriving, the death).
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/object/World.h"
#include "engine/render/ScriptCamera.h"
#include "engine/resources/Resources.h"
#include "tests/support/ShotRange.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

constexpr const char* kEnemy = "Enemies/Enemy1"; // the red one; the gun is red
constexpr const char* kGun = "MainCamera/Rig/Player/Gun/RedGun";

// Every component of `type` in a dumped subtree.
void Collect(const json& node, const std::string& type, std::vector<const json*>& out) {
    if (!node.is_object()) {
        return;
    }
    if (auto cs = node.find("components"); cs != node.end()) {
        for (const json& c : *cs) {
            if (c.value("type", "") == type) {
                out.push_back(&c);
            }
        }
    }
    if (auto ks = node.find("children"); ks != node.end()) {
        for (const json& k : *ks) {
            Collect(k, type, out);
        }
    }
}

struct EnemySample {
    double t = 0.0;
    bool present = false;
    int balls = 0; // over every body's listBallSript
    std::string state;
};

struct ShotRun {
    std::vector<EnemySample> enemy;
    std::vector<std::pair<double, int>> gunBalls; // time, Weapon gunBalls size
    std::vector<std::string> warnings;
    int missingDumps = 0; // warnings for dumps of the enemy that found nothing
};

class ShotE2ETest : public testing_support::RepoAssetsTest {
protected:
    /// Loads the shot test scene as the game would, taps once at each ball of the red enemy's spine
    /// that faces the camera (it stands still until it is told to walk), one tap every `gap`
    /// seconds from 1 s, dumps the enemy and the gun every 0.5 s, and reads the trace back.
    ShotRun Run(double gap, double seconds) {
        engine::World world;
        const int index = engine::Resources::SceneBuildIndex("ShotTest");
        EXPECT_GE(index, 0);
        EXPECT_TRUE(world.LoadScene(index, engine::LoadSceneMode::Single));
        world.Frame(1.0f / 60.0f); // bodies generate on their first frame
        world.Frame(1.0f / 60.0f);
        const std::vector<engine::Vec3> aims = testing_support::FrontSpineBalls("Enemy1");
        EXPECT_GT(aims.size(), 20u);

        json steps = json::array();
        for (size_t i = 0; i < aims.size(); ++i) {
            json step = json::object();
            step["t"] = 1.0 + gap * static_cast<double>(i);
            step["tapWorld"] = json::array({aims[i].x, aims[i].y, aims[i].z});
            steps.push_back(step);
        }
        for (double t = 0.5; t < seconds; t += 0.5) {
            for (const char* target : {kEnemy, kGun}) {
                json step = json::object();
                step["t"] = t;
                step["dump"] = target;
                steps.push_back(step);
            }
        }
        std::string error;
        engine::RunOptions options;
        options.script = engine::Script::Parse(steps.dump(), error);
        EXPECT_TRUE(options.script) << error;
        engine::Trace trace;
        options.trace = &trace;
        options.worldToScreen = &engine::MainCameraScreenPoint;
        options.seconds = seconds;
        engine::RunHeadless(world, options);

        ShotRun run;
        for (const json& r : trace.Records()) {
            if (r["type"] == "log" && r["level"] != "info") {
                // A dump of the enemy once it is gone says so; that is expected, not a fault.
                if (r["text"] == "dump \"" + std::string(kEnemy) + "\": no such object; the tree is null") {
                    ++run.missingDumps;
                } else {
                    run.warnings.push_back(r["text"]);
                }
            }
            if (r["type"] != "dump") {
                continue;
            }
            const double t = r["t"];
            if (r["path"] == kEnemy) {
                EnemySample s;
                s.t = t;
                s.present = !r["tree"].is_null();
                s.balls = testing_support::HeldBalls(r["tree"]);
                std::vector<const json*> enemies;
                Collect(r["tree"], "Enemey", enemies);
                if (!enemies.empty()) {
                    s.state = (*enemies[0])["fields"]["enemystate"];
                }
                run.enemy.push_back(s);
            } else if (r["path"] == kGun && !r["tree"].is_null()) {
                std::vector<const json*> weapons;
                Collect(r["tree"], "Weapon", weapons);
                if (!weapons.empty()) {
                    run.gunBalls.push_back({t, static_cast<int>((*weapons[0])["fields"]["gunBalls"].size())});
                }
            }
        }
        return run;
    }
};

TEST_F(ShotE2ETest, TapsOnOneEnemyTakeItsBallsFillTheGunAndKillIt) {
    constexpr double kFirstTap = 1.0;
    const ShotRun run = Run(/*gap=*/0.1, /*seconds=*/9.0);
    ASSERT_FALSE(run.enemy.empty());
    ASSERT_FALSE(run.gunBalls.empty());

    // Before the first tap the enemy is whole and the gun is empty.
    const EnemySample& first = run.enemy.front();
    ASSERT_TRUE(first.present);
    EXPECT_GT(first.balls, 400) << "the real prefab makes about 460 balls";
    EXPECT_EQ(first.state, "Normal");
    EXPECT_EQ(run.gunBalls.front().second, 0);

    // The balls leave: never more than before, and fewer well before the enemy dies.
    const EnemySample* death = nullptr;
    int previous = first.balls;
    bool leftAlive = false;
    for (const EnemySample& s : run.enemy) {
        if (!s.present) {
            continue;
        }
        EXPECT_LE(s.balls, previous) << "at t=" << s.t;
        previous = s.balls;
        if (s.state == "Normal" && s.balls < first.balls) {
            leftAlive = true;
        }
        if (s.state == "Death" && death == nullptr) {
            death = &s;
        }
    }
    EXPECT_TRUE(leftAlive) << "no dump shows taken balls gone while the enemy lived";
    ASSERT_NE(death, nullptr) << "the enemy never died";
    EXPECT_GT(death->t, kFirstTap);

    // Falling apart releases every ball, and the dead enemy is handed over and gone 5 s later.
    bool emptied = false, gone = false;
    for (const EnemySample& s : run.enemy) {
        if (s.t > death->t && s.present && s.balls == 0) {
            emptied = true;
        }
        if (s.t < death->t + 5.0) {
            EXPECT_TRUE(s.present) << "gone too early, at t=" << s.t;
        } else if (s.t >= death->t + 5.5) {
            gone = gone || !s.present;
            EXPECT_FALSE(s.present) << "still there at t=" << s.t;
        }
    }
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(gone);
    EXPECT_EQ(run.missingDumps, std::count_if(run.enemy.begin(), run.enemy.end(),
                                              [](const EnemySample& s) { return !s.present; }))
        << "one warning for each dump that found no enemy";

    // Gun balls appear once the first taken balls have flown to the gun (0.2 s wait, 0.5 s
    // flight), never more than 80, and the gun fills up.
    int most = 0;
    for (const auto& [t, n] : run.gunBalls) {
        if (t < kFirstTap + 0.7) {
            EXPECT_EQ(n, 0) << "gun balls before a taken ball could arrive, at t=" << t;
        }
        EXPECT_LE(n, 80) << "at t=" << t;
        most = std::max(most, n);
    }
    EXPECT_EQ(most, 80);

    for (const std::string& w : run.warnings) {
        EXPECT_EQ(w.find("weapon"), std::string::npos) << w;
        EXPECT_EQ(w.find("Enemy1"), std::string::npos) << w;
    }
}

} // namespace

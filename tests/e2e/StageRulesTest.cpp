// The stage flow as players meet it: enemies shot during the walk to their stage, a stage end
// left pending by a lost level, a player that taps the nearest ball of its colour whenever it can,
// and careless players of many seeds, all held to the rules of PlayRules.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/ui/UIMgr.h"

#include "tests/support/GameSession.h"
#include "tests/support/PlayRules.h"
#include "tests/support/Players.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;
using testing_support::GameSession;
using testing_support::PlayRules;
using Vantrok::GameLogic::Enemey;

namespace {

Mgr::UIMgr& UI() {
    return Mgr::UIMgr::Instance();
}

std::vector<Enemey*> StageEnemies(int stage) {
    std::vector<Enemey*> out;
    Transform s = Mgr::LevelsMgr::Instance().currentLevelGo.transform().GetChild(stage);
    for (Transform c : s.children()) {
        if (auto* e = c.gameObject().GetComponent<Enemey>()) {
            out.push_back(e);
        }
    }
    return out;
}

void Kill(Enemey* e) {
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->enemystate, EnemyState::Death);
    e->DisperseAllBall();
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) {
        s += l + "\n";
    }
    return s;
}

/// Level 1 started; stage 1's enemies killed; runs until the rig is on its way to stage 2.
void WalkToStage2(GameSession& game) {
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    for (Enemey* e : StageEnemies(0)) {
        Kill(e);
    }
    const Transform rig = game.Player()->MainCamera;
    const float startZ = rig.position().z;
    ASSERT_TRUE(game.RunUntil([&] { return rig.position().z > startZ + 1.0f; }, 6.0));
    ASSERT_EQ(Mgr::LevelStageMgr::Instance().CurrentStageIndex(), 1) << "stage 1 is over";
}

TEST(StageRulesTest, OneStage2EnemyKilledDuringTheWalkThenTheRestWinsTheLevel) {
    GameSession game;
    PlayRules rules;
    WalkToStage2(game);
    const std::vector<Enemey*> stage2 = StageEnemies(1);
    ASSERT_GE(stage2.size(), 2u);
    Kill(stage2[0]);
    ASSERT_TRUE(game.RunUntil([&] { return rules.stageStarts().size() == 2; }, 4.0));
    ASSERT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), stage2.size() - 1)
        << "the dead one is not registered";
    game.Frames(60);
    for (size_t i = 1; i < stage2.size(); ++i) {
        Kill(stage2[i]);
    }
    ASSERT_TRUE(game.RunUntil([] { return UI().IsOpen(PanelType::PanelWin); }, 10.0));
    EXPECT_EQ(rules.levelsWon(), 1);
    EXPECT_EQ(rules.stageStarts(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rules.broken().empty()) << Lines(rules.broken());
}

TEST(StageRulesTest, AStage2WhoseEnemiesAllDiedDuringTheWalkEnds3SecondsAfterItStarts) {
    GameSession game;
    PlayRules rules;
    WalkToStage2(game);
    for (Enemey* e : StageEnemies(1)) {
        Kill(e);
    }
    ASSERT_TRUE(game.RunUntil([&] { return rules.stageStarts().size() == 2; }, 4.0));
    const double started = game.time();
    EXPECT_TRUE(Mgr::EnemyMgr::Instance().enemies.empty());
    // 3 s to the stage end, then the rig waits 1 s and walks 2 s to the finishing stage.
    const Transform rig = game.Player()->MainCamera;
    const float z = rig.position().z;
    ASSERT_TRUE(game.RunUntil([&] { return rig.position().z > z + 0.01f; }, 6.0));
    EXPECT_NEAR(game.time() - started, 4.0, 0.05);
    ASSERT_TRUE(game.RunUntil([] { return UI().IsOpen(PanelType::PanelWin); }, 3.0));
    EXPECT_NEAR(game.time() - started, 6.0, 0.05);
    EXPECT_EQ(rules.stageStarts(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rules.broken().empty()) << Lines(rules.broken());
}

TEST(StageRulesTest, AStageEndPendingAtALossDoesNothingInTheRestartedLevel) {
    GameSession game;
    PlayRules rules;
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    ASSERT_TRUE(game.RunUntil([] { return UI().IsOpen(PanelType::PanelLose); }, 60.0));
    // The last registered enemy dies just after the loss: its stage end is pending.
    Enemey* last = Mgr::EnemyMgr::Instance().enemies.back().Get();
    Kill(last);
    game.Frames(6);
    game.Key("Space"); // "Try again"
    ASSERT_TRUE(UI().IsOpen(PanelType::PanelMain));
    game.Tap(game.ScreenCentre());
    const Transform rig = game.Player()->MainCamera;
    const Vec3 start = rig.position();
    game.RunUntil([] { return false; }, 8.0);
    EXPECT_EQ(rules.stageStarts(), std::vector<int>{1}) << "the new level starts stage 1 once";
    EXPECT_EQ(Mgr::LevelStageMgr::Instance().CurrentStageIndex(), 0);
    EXPECT_LT(glm::length(rig.position() - start), 1e-4f) << "the rig stays at stage 1";
    EXPECT_FALSE(Mgr::EnemyMgr::Instance().enemies.empty());
}

TEST(StageRulesTest, APlayerTappingTheNearestBallOfItsColourWinsTheFiveLevels) {
    GameSession game;
    PlayRules rules;
    testing_support::NearestBallPlayer player;
    player.Play(game, 5, 600.0);
    EXPECT_EQ(rules.levelsWon(), 5) << rules.levelsLost() << " lost";
    EXPECT_EQ(rules.levelsLost(), 0);
    EXPECT_GT(player.shotsAhead(), 0) << "it shot enemies of stages not yet in play";
    EXPECT_TRUE(rules.broken().empty()) << Lines(rules.broken());
}

// Careless sessions: a few minutes of game time each, headless.
class CarelessPlayTest : public testing::TestWithParam<std::uint32_t> {};

// Seed s starts at level (s - 1) mod 5, so a few seeds already play every level.
void PlayCareless(std::uint32_t seed, double seconds) {
    const int start = static_cast<int>((seed - 1) % 5);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", from level " + std::to_string(start + 1));
    testing_support::AssetCopy assets;
    ASSERT_TRUE(assets.StartAt(start));
    GameSession game(assets.root());
    PlayRules rules;
    testing_support::CarelessPlayer player(seed);
    game.Frames(1);
    player.Play(game, seconds);
    rules.Finish();
    testing::Test::RecordProperty("levels_won", rules.levelsWon());
    testing::Test::RecordProperty("levels_lost", rules.levelsLost());
    EXPECT_GT(rules.levelsWon() + rules.levelsLost(), 0) << "some level ended";
    EXPECT_TRUE(rules.broken().empty()) << Lines(rules.broken());
}

TEST_P(CarelessPlayTest, KeepsTheRulesOfEveryLevel) {
    PlayCareless(GetParam(), 180.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CarelessPlayTest, testing::Range<std::uint32_t>(1, 11));

// More seeds for scripts/soak: PRISMGUN_CARELESS_SEEDS=N plays seeds 1000 to 1000 + N - 1.
TEST(CarelessSoak, KeepsTheRulesForTheSeedsOfTheEnvironment) {
    const char* count = std::getenv("PRISMGUN_CARELESS_SEEDS");
    if (count == nullptr) {
        GTEST_SKIP() << "set PRISMGUN_CARELESS_SEEDS (scripts/soak does)";
    }
    const int n = std::atoi(count);
    for (int i = 0; i < n; ++i) {
        PlayCareless(1000u + static_cast<std::uint32_t>(i), 240.0);
    }
}

} // namespace

// The end panels tell how the level went: the win panel its time, shots, balls and the best of the
// session, after the last level that all are cleared before the game goes round to level 1; the
// lose panel how far the player came. Played headless on the shipped levels.
#include "game/core/LevelPlay.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"

#include "engine/ui/Text.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace engine;
using testing_support::AssetCopy;
using testing_support::GameSession;

namespace {

std::string StatsOf(PanelType type) {
    auto* panel = Mgr::UIMgr::Instance().Panel(type);
    EXPECT_NE(panel, nullptr);
    if (panel == nullptr)
        return {};
    Transform stats = panel->transform().Find("Stats");
    EXPECT_TRUE(stats);
    const auto* text = stats ? stats.gameObject().GetComponent<ui::Text>() : nullptr;
    return text != nullptr ? text->text : std::string();
}

/// Starts the level under the main panel and wins it by killing every stage's enemies.
void WinLevel(GameSession& game) {
    game.Frames(2);
    game.Tap(game.ScreenCentre());
    ASSERT_TRUE(game.RunUntil(
        [&] {
            if (!Mgr::EnemyMgr::Instance().enemies.empty())
                game.KillRegisteredEnemies();
            return Mgr::UIMgr::Instance().IsOpen(PanelType::PanelWin);
        },
        60.0));
    game.Frames(1);
}

TEST(PanelStatsE2ETest, TheWinPanelTellsTheLevelsFiguresAndAfterTheLastOneThatAllAreCleared) {
    AssetCopy assets;
    assets.Write("Config/LevelsConfig.json", R"({"StartLevel": "0", "Levels": [
        {"GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1"},
        {"GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2"}]})");
    GameSession game(assets.root());
    ASSERT_TRUE(game.booted());
    WinLevel(game);
    const Mgr::LevelPlay& play = Mgr::LevelPlay::Instance();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s, ", play.seconds());
    std::string stats = StatsOf(PanelType::PanelWin);
    EXPECT_GT(play.seconds(), 1.0);
    EXPECT_EQ(stats.rfind(seconds, 0), 0u) << stats;
    // The enemies were killed by calls: no shot, but their balls still flew into the gun.
    EXPECT_NE(stats.find("0 shots, " + std::to_string(play.taken()) + " balls, 0.0 balls a shot"),
              std::string::npos)
        << stats;
    EXPECT_NE(stats.find("Your first win of level 1 this session"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("All levels cleared"), std::string::npos) << "level 1 of 2 is not the last";

    // The last level: the panel says all are cleared, and Next goes round to level 1 as before.
    game.Key("Return");
    game.Frames(2);
    ASSERT_TRUE(Mgr::UIMgr::Instance().IsOpen(PanelType::PanelMain));
    ASSERT_EQ(Mgr::LevelsMgr::Instance().currentLevelIndex, 1);
    WinLevel(game);
    stats = StatsOf(PanelType::PanelWin);
    EXPECT_EQ(stats.rfind("All levels cleared! Next: level 1 again\n", 0), 0u) << stats;
    game.Key("Return");
    game.Frames(2);
    EXPECT_TRUE(Mgr::UIMgr::Instance().IsOpen(PanelType::PanelMain));
    EXPECT_EQ(Mgr::LevelsMgr::Instance().currentLevelIndex, 0) << "round to level 1";

    // Level 1 again: now there is a best of the session to beat.
    WinLevel(game);
    stats = StatsOf(PanelType::PanelWin);
    EXPECT_EQ(stats.find("Your first win"), std::string::npos) << stats;
    EXPECT_EQ(Mgr::LevelPlay::Instance().BestOf(1).wins, 2);
}

TEST(PanelStatsE2ETest, TheLosePanelTellsTheStageReachedAndTheEnemiesLeft) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(2);
    game.Tap(game.ScreenCentre());
    game.Frames(30);
    const int standing = static_cast<int>(Mgr::EnemyMgr::Instance().enemies.size());
    ASSERT_GT(standing, 0);
    // The idle player is reached by an enemy.
    ASSERT_TRUE(game.RunUntil([] { return Mgr::UIMgr::Instance().IsOpen(PanelType::PanelLose); }, 90.0));
    game.Frames(1);
    const std::string stats = StatsOf(PanelType::PanelLose);
    EXPECT_EQ(stats.rfind("You reached stage 1 of ", 0), 0u) << stats;
    EXPECT_NE(stats.find(", " + std::to_string(standing) + (standing == 1 ? " enemy left" : " enemies left")),
              std::string::npos)
        << stats;
}

TEST(PanelStatsE2ETest, TheWinWordsFollowTheSessionsBest) {
    using Vantrok::GameLogic::UI::WinStatsText;
    struct Case {
        const char* name;
        double seconds;
        Mgr::LevelPlay::Best best;
        bool last;
        std::string want;
    };
    const Case cases[] = {
        {"a first win",
         12.34,
         {12.34, 20.0, 1},
         false,
         "12.3 s, 5 shots, 100 balls, 20.0 balls a shot\nYour first win of level 3 this session"},
        {"a new quickest",
         10.0,
         {10.0, 25.0, 3},
         false,
         "10.0 s, 5 shots, 100 balls, 20.0 balls a shot\nYour quickest this session! Most balls a shot: "
         "25.0"},
        {"slower than the best",
         15.0,
         {9.5, 30.0, 2},
         false,
         "15.0 s, 5 shots, 100 balls, 20.0 balls a shot\nBest this session: 9.5 s, 30.0 balls a shot"},
        {"the last level",
         12.34,
         {12.34, 20.0, 1},
         true,
         "All levels cleared! Next: level 1 again\n12.3 s, 5 shots, 100 balls, 20.0 balls a shot\n"
         "Your first win of level 3 this session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WinStatsText(3, c.seconds, 5, 100, c.best, c.last), c.want);
    }
    EXPECT_EQ(WinStatsText(1, 3.0, 1, 1, {3.0, 1.0, 1}, false),
              "3.0 s, 1 shot, 1 ball, 1.0 balls a shot\nYour first win of level 1 this session");
    EXPECT_EQ(WinStatsText(1, 3.0, 0, 0, {3.0, 0.0, 1}, false),
              "3.0 s, 0 shots, 0 balls, 0.0 balls a shot\nYour first win of level 1 this session");
}

} // namespace

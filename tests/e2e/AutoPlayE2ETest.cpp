// The built-in player leaves the win and the lose panel on screen for at least 1.5 s before it
// presses their button, so that someone watching a demo sees how the level ended.
#include "game/autoplay/AutoPlayer.h"
#include "game/enemies/EnemyMgr.h"
#include "game/ui/UIMgr.h"

#include "tests/support/GameSession.h"
#include "tests/support/PlayRules.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace engine;
using testing_support::GameSession;

namespace {

struct EndCase {
    const char* name;
    PanelType panel;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

const EndCase kEnds[] = {{"win", PanelType::PanelWin}, {"lose", PanelType::PanelLose}};

class AutoPlayE2ETest : public ::testing::TestWithParam<EndCase> {};

} // namespace

TEST_P(AutoPlayE2ETest, TheEndPanelStaysUpForAtLeastOneAndAHalfSeconds) {
    const EndCase& c = GetParam();
    GameSession game;
    ASSERT_TRUE(game.booted());
    GameObject bot = game.world().CreateObject("AutoPlayer");
    bot.AddComponent<Vantrok::GameLogic::AutoPlayer>();
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ASSERT_TRUE(game.RunUntil([&] { return ui.IsOpen(PanelType::PanelChangeWeaponColor); }, 5.0))
        << "the built-in player taps the main panel";
    if (c.panel == PanelType::PanelLose) {
        // What an enemy reaching the player does.
        Mgr::EnemyMgr::Instance().EnemeyStop();
        ui.OpenPanel(PanelType::PanelLose);
    }
    ASSERT_TRUE(game.RunUntil([&] { return ui.IsOpen(c.panel); }, 90.0));
    const double opened = game.time();
    ASSERT_TRUE(game.RunUntil([&] { return !ui.IsOpen(c.panel); }, 5.0))
        << "the button is pressed in the end";
    const double shown = game.time() - opened;
    EXPECT_GE(shown, 1.5);
    EXPECT_LT(shown, 2.0);
    EXPECT_TRUE(ui.IsOpen(PanelType::PanelMain)) << "on to the next level or the restart";
}

INSTANTIATE_TEST_SUITE_P(Ends, AutoPlayE2ETest, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// With a seed the built-in player sometimes shoots the next stage's enemies while the rig walks
// there, as people do; the levels are still won, and the shot events say which shots those were.
TEST(AutoPlayE2ETest, ASeededPlayerShootsAheadOnSomeWalksAndStillWinsEveryLevel) {
    GameSession game;
    testing_support::PlayRules rules;
    auto* bot = game.world().CreateObject("AutoPlayer").AddComponent<Vantrok::GameLogic::AutoPlayer>();
    bot->SetSeed(1);
    ASSERT_TRUE(game.RunUntil([&] { return bot->results().size() == 5; }, 400.0));
    int ahead = 0, shotsAhead = 0;
    for (const auto& r : bot->results()) {
        EXPECT_TRUE(r.won) << r.Line();
        ahead += r.shotsAhead;
    }
    for (const auto& e : rules.events()) {
        shotsAhead += e["name"] == "shot" && e["data"].value("ahead", 0) > 0 ? 1 : 0;
    }
    EXPECT_GT(ahead, 0);
    EXPECT_GT(shotsAhead, 0) << "the shot events mark the balls of a stage not in play";
    EXPECT_TRUE(rules.broken().empty());
}

// The built-in player leaves the win and the lose panel on screen for at least 1.5 s before it
// presses their button, so that someone watching a demo sees how the level ended.
#include "game/autoplay/AutoPlayer.h"
#include "game/enemies/EnemyMgr.h"
#include "game/ui/UIMgr.h"

#include "tests/support/GameSession.h"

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

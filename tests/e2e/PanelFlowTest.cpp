// The panels on the real assets, clicked where a player clicks them: the pointer goes in at the
// button's place on screen and the UI's event system finds the button.
#include "game/core/TransformHelper.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/ui/UIMgr.h"

#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using testing_support::GameSession;

namespace {

Mgr::UIMgr& UI() {
    return Mgr::UIMgr::Instance();
}
Mgr::LevelsMgr& Levels() {
    return Mgr::LevelsMgr::Instance();
}

Transform UINode(const char* name) {
    return Helper::TransformHelper::FindDeepTransform<Transform>(
        GameObject::FindWithTag("UIRoot").transform(), name);
}

/// A tap in the middle of the named UI node, as a player would make it.
void Click(GameSession& game, const char* name) {
    Transform node = UINode(name);
    ASSERT_TRUE(node) << name;
    ASSERT_TRUE(node.gameObject().activeInHierarchy()) << name << " is not on screen";
    const ui::Rect r = ui::ScreenRect(node);
    game.Tap(r.center());
}

/// Starts the level under the main panel with a tap, checking the capacity it sets on the way.
void StartLevel(GameSession& game) {
    ASSERT_TRUE(UI().IsOpen(PanelType::PanelMain));
    Tweens::SetCapacity(10, 5);
    game.Tap(game.ScreenCentre());
    EXPECT_EQ(Tweens::tweenCapacity(), 2000) << "set before every level start";
    EXPECT_EQ(Tweens::sequenceCapacity(), 50);
    EXPECT_FALSE(UI().IsOpen(PanelType::PanelMain));
    EXPECT_TRUE(UI().IsOpen(PanelType::PanelChangeWeaponColor));
}

TEST(PanelFlowTest, TwoWinsInARowAdvanceOneLevelPerClickOfNext) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    for (int win = 1; win <= 2; ++win) {
        SCOPED_TRACE("win " + std::to_string(win));
        StartLevel(game);
        UI().OpenPanel(PanelType::PanelWin); // what the finishing stage does
        game.Frames(1);
        Click(game, "ButtonNext");
        EXPECT_EQ(Levels().currentLevelIndex, win) << "one level per click";
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelWin));
        EXPECT_TRUE(UI().IsOpen(PanelType::PanelMain));
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelChangeWeaponColor));
    }
}

TEST(PanelFlowTest, TwoLossesInARowRestartTheLevelOncePerClick) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE("loss " + std::to_string(loss));
        StartLevel(game);
        UI().OpenPanel(PanelType::PanelLose); // what the player does when an enemy reaches it
        game.Frames(1);
        Transform restart = UINode("ButtonRestart");
        ASSERT_TRUE(restart);
        EXPECT_EQ(restart.gameObject().GetComponent<ui::Button>()->onClick.GetListenerCount(), 1)
            << "one binding however often the panel opened";
        const ObjectId before = Levels().currentLevelGo.id();
        Click(game, "ButtonRestart");
        EXPECT_EQ(Levels().currentLevelIndex, 0);
        EXPECT_NE(Levels().currentLevelGo.id(), before) << "the level is built afresh";
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelLose));
        EXPECT_TRUE(UI().IsOpen(PanelType::PanelMain));
    }
}

TEST(PanelFlowTest, TheColourPanelShowsTheButtonsOfTheLevelInPlayOnly) {
    // The shipped levels 4, 2 and 1 wear four colours, two and one.
    testing_support::AssetCopy assets;
    assets.Write("Config/LevelsConfig.json", R"({"StartLevel": "0", "Levels": [
        {"GunColor": "Pink", "LevelIndex": "1", "LevelName": "Level4"},
        {"GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2"},
        {"GunColor": "Red", "LevelIndex": "3", "LevelName": "Level1"}]})");
    const char* buttons[4] = {"ButtonRed", "ButtonBlue", "ButtonGreen", "ButtonPink"};
    const struct {
        const char* level;
        bool shown[4]; // red, blue, green, pink
        const char* click;
        ColorEeum clicked;
    } cases[] = {
        {"Level4", {true, true, true, true}, "ButtonGreen", ColorEeum::Green},
        {"Level2", {true, true, false, false}, "ButtonRed", ColorEeum::Red},
        {"Level1", {false, false, false, false}, nullptr, ColorEeum::Red},
    };
    GameSession game(assets.root());
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(Levels().currentLevelGo.name(), c.level);
        StartLevel(game);
        for (int i = 0; i < 4; ++i) {
            Transform b = UINode(buttons[i]);
            ASSERT_TRUE(b) << buttons[i];
            EXPECT_EQ(b.gameObject().activeInHierarchy(), c.shown[i]) << buttons[i];
        }
        if (c.click != nullptr) {
            Click(game, c.click);
            game.Frames(20); // the barrels turn
            ASSERT_NE(game.Player()->CurrentWeapon(), nullptr);
            EXPECT_EQ(game.Player()->CurrentWeapon()->GetCurrentColor(), c.clicked);
        }
        UI().OpenPanel(PanelType::PanelWin);
        game.Frames(1);
        Click(game, "ButtonNext");
    }
}

} // namespace

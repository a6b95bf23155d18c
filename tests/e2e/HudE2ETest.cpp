// The HUD in the shipped game: the level, one pip per enemy stage with the current one lit, the
// enemies left, the colour buttons of the level packed from the left with the current colour's
// highlighted, and the "Stage clear" banner between the stages, for levels of one, two and three
// colours.
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/ui/Hud.h"
#include "game/ui/UIMgr.h"

#include "engine/object/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using namespace engine;
using testing_support::AssetCopy;
using testing_support::GameSession;
using Vantrok::GameLogic::UI::Hud;

namespace {

struct LevelCase {
    int index;                        // the start level in the configuration
    std::vector<std::string> buttons; // the buttons shown, left to right
    std::string startColor;           // the level's gun colour: the highlighted button
    const char* key;                  // a key that turns the gun to another shown colour
    std::string keyColor;
};

// Shown in the test's name and its failures as "level N", not as a dump of the struct's bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "level " << c.index + 1;
}

const LevelCase kLevels[] = {
    {0, {}, "Red", nullptr, ""},
    {1, {"ButtonRed", "ButtonBlue"}, "Blue", "1", "Red"},
    {2, {"ButtonRed", "ButtonGreen", "ButtonPink"}, "Green", "4", "Pink"},
};

const Hud& TheHud() {
    GameObject hud = GameObject::Find("Hud");
    EXPECT_TRUE(hud);
    return *hud.GetComponent<Hud>();
}

struct Strip {
    std::vector<std::string> names;
    std::vector<ui::Rect> rects;
};

Strip ShownButtons() {
    Strip s;
    auto* panel = Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor);
    for (Transform b : panel->transform().Find("ButtonGroup").children()) {
        if (b.gameObject().activeInHierarchy()) {
            s.names.push_back(b.name());
            s.rects.push_back(ui::ScreenRect(b));
        }
    }
    return s;
}

// The shown buttons sit in one row from the left edge, one margin apart, and the button of
// `lit` is the one larger than the others.
void ExpectPackedAndLit(const Strip& s, const std::string& lit) {
    if (s.names.empty()) {
        return;
    }
    const float margin = s.rects.front().min.x;
    EXPECT_GT(margin, 0.0f);
    for (size_t i = 0; i + 1 < s.rects.size(); ++i) {
        EXPECT_NEAR(s.rects[i + 1].min.x - s.rects[i].max.x, margin, 0.5f)
            << "no gap between " << s.names[i] << " and " << s.names[i + 1];
        EXPECT_NEAR(s.rects[i].min.y, s.rects[i + 1].min.y, 0.5f);
    }
    float litWidth = 0.0f, otherWidth = 0.0f;
    for (size_t i = 0; i < s.names.size(); ++i) {
        (s.names[i] == lit ? litWidth : otherWidth) = s.rects[i].width();
    }
    EXPECT_GT(litWidth, otherWidth * 1.05f) << lit << " is highlighted";
}

} // namespace

class HudE2ETest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(HudE2ETest, ShowsLevelStagesEnemiesAndPackedHighlightedButtons) {
    const LevelCase& c = GetParam();
    AssetCopy assets;
    assets.Write("Config/LevelsConfig.json",
                 R"({"StartLevel": ")" + std::to_string(c.index) + R"(", "Levels": [
        {"GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1"},
        {"GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2"},
        {"GunColor": "Green", "LevelIndex": "3", "LevelName": "Level3"}]})");
    GameSession game(assets.root());
    ASSERT_TRUE(game.booted());
    game.Frames(2);
    EXPECT_FALSE(TheHud().shown().inPlay) << "under the main panel";
    EXPECT_FALSE(GameObject::Find("Hud").transform().Find("Top").gameObject().activeSelf());

    game.Tap(game.ScreenCentre());
    game.Frames(20); // the level's colour turn is over
    const Hud::Shown& s = TheHud().shown();
    EXPECT_TRUE(s.inPlay);
    EXPECT_EQ(s.level, "Level " + std::to_string(c.index + 1));
    EXPECT_EQ(s.stages, 2);
    EXPECT_EQ(s.stage, 0);
    EXPECT_EQ(s.enemiesLeft, static_cast<int>(Mgr::EnemyMgr::Instance().enemies.size()));
    EXPECT_GT(s.enemiesLeft, 0);
    EXPECT_FALSE(s.banner);

    const Strip strip = ShownButtons();
    EXPECT_EQ(strip.names, c.buttons);
    ExpectPackedAndLit(strip, "Button" + c.startColor);
    if (c.key != nullptr) {
        // The highlight follows the choice at once, while the drum is still turning.
        game.Key(c.key);
        game.Frames(1);
        ExpectPackedAndLit(ShownButtons(), "Button" + c.keyColor);
        game.Frames(20);
        ExpectPackedAndLit(ShownButtons(), "Button" + c.keyColor);
    }

    // The stage is cleared: the banner shows while the rig waits and moves, then stage 2 is lit.
    const Transform rig = game.Player()->MainCamera;
    const float startZ = rig.position().z;
    game.KillRegisteredEnemies();
    game.Frames(2);
    EXPECT_TRUE(TheHud().shown().banner);
    EXPECT_EQ(TheHud().shown().enemiesLeft, 0);
    EXPECT_TRUE(GameObject::Find("Hud").transform().Find("Banner").gameObject().activeSelf());
    ASSERT_TRUE(game.RunUntil([&] { return rig.position().z > startZ + 12.0f; }, 6.0));
    EXPECT_TRUE(TheHud().shown().banner) << "still on the way";
    // On the way the top line tells what is ahead, not "Enemies left: 0".
    const int ahead = TheHud().shown().nextStageEnemies;
    EXPECT_GT(ahead, 0);
    const auto* line = GameObject::Find("Hud")
                           .transform()
                           .Find("Top")
                           .Find("EnemiesText")
                           .gameObject()
                           .GetComponent<ui::Text>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, "Next stage: " + std::to_string(ahead) + (ahead == 1 ? " enemy" : " enemies"));
    ASSERT_TRUE(game.RunUntil([&] { return !Mgr::EnemyMgr::Instance().enemies.empty(); }, 4.0));
    game.Frames(1);
    EXPECT_EQ(TheHud().shown().nextStageEnemies, -1);
    EXPECT_EQ(TheHud().shown().enemiesLeft, ahead) << "as many as were announced";
    EXPECT_EQ(line->text.rfind("Enemies left: ", 0), 0u);
    EXPECT_FALSE(TheHud().shown().banner);
    EXPECT_EQ(TheHud().shown().stage, 1);
    EXPECT_EQ(TheHud().shown().stages, 2);
    EXPECT_EQ(TheHud().shown().enemiesLeft, static_cast<int>(Mgr::EnemyMgr::Instance().enemies.size()));

    // The win panel covers the play: the HUD steps aside.
    game.KillRegisteredEnemies();
    ASSERT_TRUE(game.RunUntil([] { return Mgr::UIMgr::Instance().IsOpen(PanelType::PanelWin); }, 8.0));
    game.Frames(1);
    EXPECT_FALSE(TheHud().shown().inPlay);
    EXPECT_FALSE(GameObject::Find("Hud").transform().Find("Banner").gameObject().activeSelf());
}

// The shipped game in play after the start tap.
class HudNodesE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.booted());
        game.Frames(2);
        game.Tap(game.ScreenCentre());
        game.Frames(20);
        ASSERT_TRUE(TheHud().shown().inPlay);
    }
    AssetCopy assets;
    GameSession game{assets.root()};
};

// The HUD keeps its nodes between frames; one destroyed and made again (a level replaced) is found
// and laid out again, not left as it was made.
TEST_F(HudNodesE2ETest, ANodeMadeAgainIsFoundAndLaidOut) {
    const Transform top = GameObject::Find("Hud").transform().Find("Top");
    Destroy(top.Find("EnemiesText").gameObject());
    game.Frames(1);
    ASSERT_FALSE(top.Find("EnemiesText"));
    GameObject made = World::Current().CreateObject("EnemiesText", top);
    made.AddComponent<ui::RectTransform>();
    auto* text = made.AddComponent<ui::Text>();
    game.Frames(1);
    EXPECT_EQ(text->text, "Enemies left: " + std::to_string(TheHud().shown().enemiesLeft));
    EXPECT_GT(made.GetComponent<ui::RectTransform>()->sizeDelta.x, 0.0f);
}

// The colour panel's button group is kept as well: one destroyed and made again is packed.
TEST_F(HudNodesE2ETest, AColourButtonGroupMadeAgainIsPacked) {
    auto* panel = Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor);
    ASSERT_NE(panel, nullptr);
    Destroy(panel->transform().Find("ButtonGroup").gameObject());
    game.Frames(1);
    ASSERT_FALSE(panel->transform().Find("ButtonGroup"));
    GameObject group = World::Current().CreateObject("ButtonGroup", panel->transform());
    group.AddComponent<ui::RectTransform>();
    GameObject button = World::Current().CreateObject("ButtonRed", group.transform());
    auto* rect = button.AddComponent<ui::RectTransform>();
    game.Frames(1);
    // Packed: pinned by its bottom-left corner, one margin in from both edges.
    EXPECT_EQ(rect->pivot, Vec2(0.0f));
    EXPECT_EQ(rect->anchorMin, Vec2(0.0f));
    EXPECT_GT(rect->anchoredPosition.x, 0.0f);
    EXPECT_EQ(rect->anchoredPosition.x, rect->anchoredPosition.y);
}

INSTANTIATE_TEST_SUITE_P(Levels, HudE2ETest, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return "Level" + std::to_string(info.param.index + 1);
                         });

// The whole game, headless, on the real assets: start-up, levels played through by calls, a loss
// and a restart, the configuration's bad inputs through the real start-up.
#include "game/core/GameMgr.h"
#include "game/core/TransformHelper.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/enemies/EnemyMove.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/ui/UIMgr.h"

#include "engine/services/Analytics.h"
#include "engine/ui/Text.h"
#include "tests/support/GameSession.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::GameSession;

namespace {

Mgr::UIMgr& UI() {
    return Mgr::UIMgr::Instance();
}
Mgr::LevelsMgr& Levels() {
    return Mgr::LevelsMgr::Instance();
}

// The levels stand as children of this object, so its child count tells how many are in the scene,
// counting one that is waiting to be destroyed.
GameObject LevelsRoot() {
    return GameObject::Find("Levels");
}

// Looks only at the direct children of the stage and keeps their order, so entry 0 is the enemy
// expected to walk first. The pointers are not owned: they belong to the current level and must
// not be used once that level has been replaced.
std::vector<Vantrok::GameLogic::Enemey*> StageEnemies(int stage) {
    std::vector<Vantrok::GameLogic::Enemey*> out;
    Transform s = Levels().currentLevelGo.transform().GetChild(stage);
    for (Transform c : s.children()) {
        if (auto* e = c.gameObject().GetComponent<Vantrok::GameLogic::Enemey>()) {
            out.push_back(e);
        }
    }
    return out;
}

// The mover sits on the "Character Controller" child, not on the enemy itself. If the child or the
// component is missing, the answer is false, the same as for an enemy standing still.
bool Walking(Vantrok::GameLogic::Enemey* e) {
    Transform cc = e->transform().Find("Character Controller");
    auto* move = cc ? cc.gameObject().GetComponent<Vantrok::GameLogic::EnemyMove>() : nullptr;
    return move != nullptr && move->isMove;
}

TEST(GameFlowTest, StartUpShowsTheStartLevelUnderTheMainPanel) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    ASSERT_EQ(LevelsRoot().transform().childCount(), 1);
    EXPECT_EQ(LevelsRoot().transform().GetChild(0).name(), "Level1");
    EXPECT_TRUE(UI().IsOpen(PanelType::PanelMain));
    EXPECT_EQ(Analytics::InitializeCount(), 1);
    ASSERT_NE(game.Player(), nullptr);
    ASSERT_NE(game.Player()->CurrentWeapon(), nullptr);
    EXPECT_EQ(game.Player()->CurrentWeapon()->GetCurrentColor(), ColorEeum::Red)
        << "the main panel armed the gun";
    // Half a second more of play shows that the initialisation belongs to start-up and is not
    // repeated by later frames.
    game.Frames(30);
    EXPECT_EQ(Analytics::InitializeCount(), 1);
}

TEST(GameFlowTest, TheFirstEnemyWalksAtThePlayerFacingItWithItsLeftSideOnWorldPlusX) {
    GameSession game;
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    Vantrok::GameLogic::Enemey* first = StageEnemies(0).at(0);
    ASSERT_TRUE(Walking(first));
    // Each call reads the joint's position afresh, so calls made after the frames below see the
    // turned body.
    const auto joint = [&](const char* name) {
        return Helper::TransformHelper::FindDeepTransform<Transform>(first->transform(), name).position();
    };
    const Vec3 player = game.Player()->transform().position();
    // Height is dropped, so only movement over the ground counts. The player's position was copied
    // once above, which means that a change in this distance comes from the enemy alone.
    const auto flatDistance = [&] {
        const Vec3 d = first->transform().Find("Character Controller").position() - player;
        return glm::length(Vec3(d.x, 0.0f, d.z));
    };
    const float startDistance = flatDistance();
    // Forty frames at 60 a second are about 0.67 s, long enough for the turn to be over before the
    // joints are read.
    game.Frames(40); // the turn takes 0.5 s
    // Facing the player (at -Z from it), its left side is on world +X.
    for (const char* side : {"Hip", "Shoulder"}) {
        SCOPED_TRACE(side);
        // Subtracting right from left gives a vector that points towards the enemy's left side.
        const Vec3 across =
            joint((std::string(side) + "_L").c_str()) - joint((std::string(side) + "_R").c_str());
        // The x part must exceed 0.9 of the length, which keeps the vector within about 26 degrees
        // of +X. The comparison is strict, so two joints at the same point would fail it too.
        EXPECT_GT(across.x, 0.9f * glm::length(across));
    }
    // The expected gain is 0.5 * 40 / 60, about 0.33. It counts all 40 frames, so the enemy has to
    // walk while it is still turning.
    EXPECT_NEAR(startDistance - flatDistance(), 0.5f * 40.0f / 60.0f, 0.05f)
        << "half a metre a second, closer";
}

TEST(GameFlowTest, EveryLevelIsWonByKillingItsEnemiesAndTheLastWrapsToTheFirst) {
    GameSession game;
    game.Frames(1);
    const int levels = static_cast<int>(Levels().levelModel.Levels.size());
    ASSERT_EQ(levels, 5);
    // Each pass relies on the state the previous one left: pressing "Next level" at its end must
    // have loaded the next level and reopened the main panel.
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        ASSERT_TRUE(UI().IsOpen(PanelType::PanelMain));
        EXPECT_EQ(Levels().currentLevelIndex, level);
        game.Tap(game.ScreenCentre());
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelMain));
        EXPECT_TRUE(UI().IsOpen(PanelType::PanelChangeWeaponColor));

        // Stage 1 registered its direct enemy children in order and set the first walking.
        const auto first = StageEnemies(0);
        auto& registry = Mgr::EnemyMgr::Instance().enemies;
        // This has to be an assertion that stops the test, because the loop below indexes both
        // lists with the same counter.
        ASSERT_EQ(registry.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(registry[i].Get(), first[i]);
        }
        EXPECT_TRUE(Walking(first[0]));
        for (size_t i = 1; i < first.size(); ++i) {
            EXPECT_FALSE(Walking(first[i]));
        }

        // Only the first two stages are fought. Clearing stage 0 leads to stage 1 with new
        // enemies, and clearing stage 1 leads to the last stage, which wins at once.
        for (int stage = 0; stage < 2; ++stage) {
            SCOPED_TRACE("stage " + std::to_string(stage + 1));
            const Transform rig = game.Player()->MainCamera;
            const float startZ = rig.position().z;
            game.KillRegisteredEnemies();
            EXPECT_TRUE(Mgr::EnemyMgr::Instance().enemies.empty());
            // Both timings below count from this moment, the move's start at 4 s and its end at 6
            // s.
            const double killed = game.time();
            // 3 s to the stage end, then 1 s of waiting and 2 s of moving.
            ASSERT_TRUE(game.RunUntil([&] { return rig.position().z > startZ + 0.01f; }, 6.0));
            // The 0.05 s tolerance is three frames, room for the frame in which the rig first
            // passes the 0.01 threshold.
            EXPECT_NEAR(game.time() - killed, 4.0, 0.05);
            // On arrival the next stage starts: stage 2 registers its enemies, stage 3 wins.
            ASSERT_TRUE(game.RunUntil(
                [&] {
                    return stage == 0 ? !Mgr::EnemyMgr::Instance().enemies.empty()
                                      : UI().IsOpen(PanelType::PanelWin);
                },
                3.0));
            EXPECT_EQ(Mgr::LevelStageMgr::Instance().CurrentStageIndex(), stage + 1);
            EXPECT_NEAR(game.time() - killed, 6.0, 0.05);
            // Each move carries the rig 24 along z. From the starting z of -10 that makes 14 after
            // the first stage and 38 after the second.
            EXPECT_NEAR(rig.position().z, startZ + 24.0f, 1e-3f);
        }
        // The finishing stage showed the win effect and the win panel.
        EXPECT_TRUE(UI().IsOpen(PanelType::PanelWin));
        Transform fx = Levels().currentLevelGo.transform().Find("WinEffect");
        ASSERT_TRUE(fx);
        EXPECT_TRUE(fx.gameObject().activeSelf());
        game.Frames(10);
        game.Key("Space"); // presses "Next level"
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelWin));
        EXPECT_FALSE(UI().IsOpen(PanelType::PanelChangeWeaponColor));
        // The rig has to return to its starting place, or the next pass would begin from the z of
        // 38 where this level ended.
        EXPECT_NEAR(glm::length(game.Player()->MainCamera.position() - Vec3(0, 1, -10)), 0.0f, 1e-4f);
        game.Frames(1);
        EXPECT_EQ(LevelsRoot().transform().childCount(), 1)
            << "the old clone is gone at the end of the frame";
    }
    EXPECT_EQ(Levels().currentLevelIndex, 0) << "after the last level comes the first";
}

TEST(GameFlowTest, ALevelLeftAloneIsLostAndRestartRebuildsIt) {
    GameSession game;
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    // The id is copied now because the restart destroys this clone. A different id afterwards
    // proves that the level was built anew and not merely reset.
    const ObjectId firstClone = Levels().currentLevelGo.id();
    ASSERT_TRUE(game.RunUntil([] { return UI().IsOpen(PanelType::PanelLose); }, 40.0));
    // Every registered enemy stopped.
    for (const auto& e : Mgr::EnemyMgr::Instance().enemies) {
        // This must be checked before the restart, which empties the registry.
        EXPECT_FALSE(Walking(e.Get()));
    }
    game.Frames(20);
    game.Key("Return"); // presses "Try again"
    EXPECT_TRUE(UI().IsOpen(PanelType::PanelMain));
    EXPECT_FALSE(UI().IsOpen(PanelType::PanelLose));
    EXPECT_TRUE(Mgr::EnemyMgr::Instance().enemies.empty());
    EXPECT_EQ(Levels().currentLevelIndex, 0);
    EXPECT_NE(Levels().currentLevelGo.id(), firstClone);
    const Transform rig = game.Player()->MainCamera;
    EXPECT_NEAR(glm::length(rig.position() - Vec3(0, 1, -10)), 0.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(rig.rotation(), IdentityQuat()), 0.0f, 1e-3f);
    // The gun balls are gone.
    for (Transform barrel : game.Player()->transform().Find("Gun").children()) {
        // Children of the gun without a weapon are skipped, as they have no hopper to look into.
        if (auto* w = barrel.gameObject().GetComponent<Vantrok::GameLogic::Weapon>()) {
            Transform point = barrel.Find("Hopper").Find("CollectBallPoint");
            ASSERT_TRUE(point);
            // Destroyed objects leave their parent only at the end of a frame, so one must pass
            // before the balls are counted.
            game.Frames(1);
            EXPECT_EQ(point.childCount(), 0);
            (void)w;
        }
    }
    game.Frames(1);
    EXPECT_EQ(LevelsRoot().transform().childCount(), 1);
}

TEST(GameFlowTest, BadConfigurationsAreReportedAndTheGameStaysUp) {
    // A valid entry for the cases where the fault lies elsewhere. With this single level the only
    // start index in range is 0, so "3" is refused for its range alone.
    const std::string good = R"({"GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1"})";
    // The problem text must appear in the log for each case, and also on the screen where
    // levelShown is false.
    const struct {
        const char* name;
        std::string config;
        bool levelShown;
        const char* problem;
    } cases[] = {
        {"not JSON", "{ nope", false, "not JSON"},
        {"not an object", "[1]", false, "not a JSON object"},
        {"no Levels", R"({"StartLevel": "0"})", false, "\"Levels\" is missing"},
        {"Levels not an array", R"({"StartLevel": "0", "Levels": {}})", false, "not an array"},
        {"StartLevel not decimal", R"({"StartLevel": "0x1", "Levels": [)" + good + "]}", false,
         "not a decimal integer"},
        {"StartLevel out of range", R"({"StartLevel": "3", "Levels": [)" + good + "]}", false,
         "out of range"},
        {"value not a string", R"({"StartLevel": 0, "Levels": [)" + good + "]}", false, "not a string"},
        {"no template", R"({"StartLevel": "0", "Levels": [{"GunColor": "Red", "LevelName": "Nope"}]})", false,
         "has no template"},
        {"bad GunColor", R"({"StartLevel": "0", "Levels": [{"GunColor": "red", "LevelName": "Level1"}]})",
         true, "\"GunColor\""},
        // The colour line comes first in the file, but the start index is what stops the start.
        {"bad start after a bad colour",
         R"({"StartLevel": "7", "Levels": [)" + good + R"(, {"GunColor": "red", "LevelName": "Level1"}]})",
         false, "\"StartLevel\" \"7\" is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these steps matters. The configuration is written before the session reads
        // it, and the log capture is in place before start-up reports the problem. Destruction
        // runs in reverse, so the copied assets outlast the game that uses them.
        testing_support::AssetCopy assets;
        assets.Write("Config/LevelsConfig.json", c.config);
        testing_support::LogCapture log;
        GameSession game(assets.root());
        // A refused configuration still counts as a completed boot; what is missing is the level.
        ASSERT_TRUE(game.booted());
        game.Frames(2);
        EXPECT_GE(log.CountContaining("Config/LevelsConfig"), 1);
        EXPECT_GE(log.CountContaining(c.problem), 1);
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << "the game's lines are information and warnings";
        EXPECT_EQ(LevelsRoot().transform().childCount(), c.levelShown ? 1 : 0);
        if (!c.levelShown) {
            Transform problem = GameObject::FindWithTag("UIRoot").transform().Find("ProblemText");
            ASSERT_TRUE(problem) << "the screen says why";
            const std::string shown = problem.gameObject().GetComponent<ui::Text>()->text;
            EXPECT_NE(shown.find(c.problem), std::string::npos) << shown;
            // This matters most for the last case, whose file has both a bad colour and a bad
            // start index: the screen may name only the index.
            EXPECT_EQ(shown.find("GunColor"), std::string::npos)
                << "a colour does not stop the start: " << shown;
            EXPECT_FALSE(UI().IsOpen(PanelType::PanelMain));
        } else {
            // A bad colour: the level stands and can be started, the weapon keeps its colour.
            game.Tap(game.ScreenCentre());
            game.Frames(30);
            // Registered enemies show that the tap really started the level despite the refused
            // colour.
            EXPECT_FALSE(Mgr::EnemyMgr::Instance().enemies.empty());
        }
        // The tap lands on the problem screen or on a running level, depending on the case, and
        // the game has to survive both.
        game.Tap(game.ScreenCentre()); // taps do no harm
    }
}

} // namespace

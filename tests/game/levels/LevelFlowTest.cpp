/*
 * Drives the level and stage managers through a simulated world and checks which stage starts or
 * finishes when, what a level counts as its colours, and what the start, next and restart steps
 * leave behind. One fixture builds levels by hand out of objects and probe components; a derived
 * one writes prefab and configuration files and lets the manager load them. The managers are
 * singletons, so state passes between calls through them and each test relies on the base fixture
 * to begin afresh. Objects and files have to be in place before the manager call that looks for
 * them, and results that need time are read after running frames.
 */
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelStages.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/tween/Tween.h"
#include "tests/support/FreshSingletons.h"
#include "tests/support/GameRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Vantrok::GameLogic::Level;

namespace {

// Stages are created by AddComponent and know nothing of the fixture, so they report through this
// pointer. It is set only between SetUp and TearDown, and a ProbeStage may be started or finished
// only in that span.
std::vector<std::string>* g_stageCalls = nullptr;

// Notes the object's name with the event, so that one list shows both which stage was called and
// in what order, for example "A.start" then "A.finish".
class ProbeStage : public LevelStageBase {
    ENGINE_COMPONENT(ProbeStage)
public:
    void OnStartStage() override { g_stageCalls->push_back(gameObject().name() + ".start"); }
    void OnFinishedStage() override { g_stageCalls->push_back(gameObject().name() + ".finish"); }
};
ENGINE_REGISTER_COMPONENT(ProbeStage);

// Records how many tweens run when the stage starts: the barrel turn of a colour change is one.
int g_tweensAtStageStart = -1;
class TweenCountStage : public LevelStageBase {
    ENGINE_COMPONENT(TweenCountStage)
public:
    // Sampled inside the callback: once OnStartLevel has returned the turn is already running, and
    // the count would be 1 whichever came first.
    void OnStartStage() override { g_tweensAtStageStart = engine::Tweens::ActiveCount(); }
};
ENGINE_REGISTER_COMPONENT(TweenCountStage);

// Each test gets its own rig and its own call list. The list is a member, so the global pointer to
// it must not outlive the fixture.
class LevelFlowTest : public testing_support::SingletonTest {
protected:
    // The base set-up runs before the rig is built, and the one frame gives the rig's components
    // their first update before a test touches them.
    void SetUp() override {
        SingletonTest::SetUp();
        g_stageCalls = &calls;
        rig = testing_support::BuildGameRig();
        Frames(1);
    }
    void TearDown() override {
        g_stageCalls = nullptr;
        SingletonTest::TearDown();
    }
    GameObject Child(GameObject parent, const char* name) {
        return world.CreateObject(name, parent.transform());
    }

    testing_support::GameRig rig;
    std::vector<std::string> calls;
};

// Of the level's direct children, "Plain" has no stage component and "C" has one only on a
// grandchild, so A, B and D remain. That is why index 2 must be "D".
TEST_F(LevelFlowTest, StagesAreTheDirectChildrenWithAStageInChildOrder) {
    GameObject level = world.CreateObject("Level");
    auto* base = level.AddComponent<LevelBase>();
    Child(level, "A").AddComponent<ProbeStage>();
    Child(level, "Plain");
    Child(level, "B").AddComponent<ProbeStage>();
    Child(Child(level, "C"), "Deep").AddComponent<ProbeStage>();
    Child(level, "D").AddComponent<ProbeStage>();
    Mgr::LevelStageMgr& stages = Mgr::LevelStageMgr::Instance();
    // One call both gathers the list and starts stage 0, which is why "A.start" is already
    // recorded below.
    stages.SetCurrentLevelStage(*base);
    ASSERT_EQ(stages.levelStages.size(), 3u);
    EXPECT_EQ(stages.levelStages[2]->gameObject().name(), "D");
    EXPECT_EQ(calls, (std::vector<std::string>{"A.start"}));
    // Finishes the stage at the index and moves the index from 0 to 1. Stage B stays silent until
    // StartNextStage starts whatever the index now points at.
    stages.GoNextStage();
    EXPECT_EQ(calls.back(), "A.finish") << "finishing a stage does not start the next";
    EXPECT_EQ(stages.CurrentStageIndex(), 1);
    stages.StartNextStage();
    EXPECT_EQ(calls.back(), "B.start");
    // Starting again discards the old list and begins at stage 0.
    stages.SetCurrentLevelStage(*base);
    EXPECT_EQ(stages.CurrentStageIndex(), 0);
    EXPECT_EQ(calls.back(), "A.start");
}

// With a single stage, the first GoNextStage already finishes the last one. The effect sits two
// levels down and starts inactive, so it can only be active at the end if the call found it below
// "Deco" and switched it on.
TEST_F(LevelFlowTest, FinishingTheLastStageShowsTheWinEffect) {
    GameObject level = world.CreateObject("Level");
    auto* base = level.AddComponent<Level3>();
    Child(level, "Only").AddComponent<ProbeStage>();
    GameObject fx = Child(Child(level, "Deco"), "WinEffect");
    fx.SetActive(false);
    Mgr::LevelsMgr::Instance().currentLevelGo = level;
    Mgr::LevelStageMgr::Instance().SetCurrentLevelStage(*base);
    Mgr::LevelStageMgr::Instance().GoNextStage();
    EXPECT_TRUE(fx.activeSelf());
}

// S1 and S2 carry no stage component: for the colour count a direct child of the level is enough,
// unlike for the stage list. Enemies must be direct children of such a child.
TEST_F(LevelFlowTest, ColourTotalCountsEachStageEnemyColourOnceInOrder) {
    GameObject level = world.CreateObject("Level");
    GameObject s1 = Child(level, "S1");
    GameObject s2 = Child(level, "S2");
    auto enemy = [&](GameObject parent, ColorEeum c) {
        GameObject e = Child(parent, "E");
        e.AddComponent<Vantrok::GameLogic::Enemey>()->colorEeum = c;
        return e;
    };
    // Blue, Red, Blue are met in this order. The second Blue is already known, so the result is
    // {"Blue", "Red"} with a total of 2.
    enemy(s1, ColorEeum::Blue);
    enemy(s1, ColorEeum::Red);
    enemy(s2, ColorEeum::Blue);
    enemy(level, ColorEeum::Green);             // under the root: not counted
    enemy(Child(s2, "Group"), ColorEeum::Pink); // too deep: not counted
    Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
    levels.currentLevelGo = level;
    EXPECT_EQ(levels.GetColorTotal(), 2);
    EXPECT_EQ(levels.GetColorTotal(), 2) << "rebuilt, not appended to";
    EXPECT_EQ(levels.GetTotalColor(), (std::vector<std::string>{"Blue", "Red"}));

    // A level whose enemies all wear one colour counts one.
    GameObject mono = world.CreateObject("Mono");
    enemy(Child(mono, "S1"), ColorEeum::Pink);
    GameObject s = Child(mono, "S2");
    enemy(s, ColorEeum::Pink);
    enemy(s, ColorEeum::Pink);
    // Switching the level object also shows that the colours of the previous level are dropped:
    // three Pink enemies on two stages give one entry, with no Blue or Red left over.
    levels.currentLevelGo = mono;
    EXPECT_EQ(levels.GetColorTotal(), 1);
    EXPECT_EQ(levels.GetTotalColor(), (std::vector<std::string>{"Pink"}));
}

// The stage and the weapon turn are both started within one OnStartLevel call, so their order
// can't be seen from outside. The probe stage takes the tween count at the moment it starts.
TEST_F(LevelFlowTest, TheStagesStartBeforeTheWeaponTurnsToTheLevelsColour) {
    GameObject level = world.CreateObject("Level");
    auto* base = level.AddComponent<LevelBase>();
    Child(level, "First").AddComponent<TweenCountStage>();
    // The weapon must begin in another colour than the level's, because choosing the current
    // colour starts no turn and there would be no tween to count.
    rig.Player()->StartWeapon(ColorEeum::Red);
    Frames(1);
    // No real count is negative, so a stage that never starts fails the check instead of passing
    // as 0.
    g_tweensAtStageStart = -1;
    base->OnStartLevel("Blue");
    EXPECT_EQ(g_tweensAtStageStart, 0) << "the first stage started before the barrels began to turn";
    EXPECT_EQ(engine::Tweens::ActiveCount(), 1) << "then the barrels turn";
    // The turn takes 0.2 s, which is 12 frames at 60 fps, so 20 frames are past its end.
    Frames(20);
    ASSERT_NE(rig.Player()->CurrentWeapon(), nullptr);
    EXPECT_EQ(rig.Player()->CurrentWeapon()->GetCurrentColor(), ColorEeum::Blue);
}

// A stage turned a quarter about +Y and moved, whose next position is a child of it: the player
// must go to the child's world position. "Plain" is a level with one enemy and nothing else.
constexpr const char* kTurnedLevel =
    R"({"name": "Turned", "components": [{"type": "LevelBase"}], "children": [
    {"name": "Stage1", "position": [4, 0, 8], "rotation": [0, 90, 0],
     "components": [{"type": "Level_1_Stage_1", "fields": {"nextStartPost": "Stage1/NextPos"}}],
     "children": [{"name": "E", "components": [{"type": "Enemey", "fields": {"colorEeum": "Green"}}]},
                  {"name": "NextPos", "position": [0, 0.5, 4]}]},
    {"name": "WinEffect", "active": false}]})";
// Stage1 has no stage component here, so this level has an enemy to show but no stage to run. That
// is enough for the tests that only switch levels.
constexpr const char* kPlainLevel = R"({"name": "Plain", "components": [{"type": "LevelBase"}], "children": [
    {"name": "Stage1", "children": [{"name": "E", "components": [{"type": "Enemey"}]}]}]})";

// Runs the manager on real files in a temporary asset folder instead of on objects built by hand,
// so prefab loading and configuration parsing take part.
class LevelsMgrTest : public LevelFlowTest {
protected:
    /// Writes a configuration of the named levels (first one at start) and builds the manager on it,
    /// with "Levels" at (1, 0, 2).
    Mgr::LevelsMgr& Configure(const std::vector<std::string>& names) {
        // Both prefabs are written whatever the names asked for, so the configuration alone
        // decides which levels the manager knows. The files come before StartLevel, which needs
        // them.
        assets.Write("Prefabs/Levels/Turned.prefab.json", kTurnedLevel);
        assets.Write("Prefabs/Levels/Plain.prefab.json", kPlainLevel);
        std::string list;
        // The comma goes in front of an entry only when the list already has one, which keeps the
        // JSON valid for a single name as well as for several.
        for (const std::string& n : names) {
            list +=
                std::string(list.empty() ? "" : ", ") + R"({"GunColor": "Red", "LevelName": ")" + n + "\"}";
        }
        assets.Write("Config/LevelsConfig.json", R"({"StartLevel": "0", "Levels": [)" + list + "]}");
        // StartLevel looks this object up by name, so it has to exist by then. Its offset makes
        // local and world positions differ, so that mixing them up shows in a test.
        world.CreateObject("Levels").transform().SetPosition(Vec3(1, 0, 2));
        Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
        levels.StartLevel();
        Frames(1);
        return levels;
    }
    testing_support::TempAssets assets;
};

TEST_F(LevelsMgrTest, AFinishedStageSendsThePlayerToTheWorldPositionOfItsNextPost) {
    Mgr::LevelsMgr& levels = Configure({"Turned"});
    ASSERT_TRUE(levels.currentLevelGo);
    levels.OnStart();
    // Stage1 is the only stage, so this finishes it, and its nextStartPost names the place the
    // player must be sent to.
    Mgr::LevelStageMgr::Instance().GoNextStage();
    Frames(200); // 1 s of waiting, 2 s of moving
    // A quarter turn about +Y carries +Z onto +X, so (0, 0.5, 4) becomes (4, 0.5, 0). The sum is x
    // = 1 + 4 + 4 = 9, y = 0.5 and z = 2 + 8 + 0 = 10.
    const Vec3 rigAt = rig.cameraRig.transform().position();
    // Levels (1, 0, 2) + Stage1 (4, 0, 8) + a quarter turn of (0, 0.5, 4).
    EXPECT_NEAR(glm::distance(rigAt, Vec3(9, 0.5f, 10)), 0.0f, 1e-3f)
        << rigAt.x << " " << rigAt.y << " " << rigAt.z;
}

// A start that finds no level to show leaves the reason for the screen, naming the file.
TEST_F(LevelsMgrTest, AStartWithNoLevelToShowGivesTheScreenTheReason) {
    // In the second case neither level has a template, yet the message must name Levels[1]: the
    // problem reported is that of the level chosen by StartLevel, not that of the first missing
    // one.
    const struct {
        const char* what;
        const char* config;
        const char* problem;
    } cases[] = {
        {"no level with a template",
         R"({"StartLevel": "0", "Levels": [{"GunColor": "Red", "LevelName": "Gone"}]})",
         "Config/LevelsConfig: Levels[0] \"Gone\" has no template at \"Prefabs/Levels/Gone\""},
        {"the second of two without one",
         R"({"StartLevel": "1", "Levels": [{"GunColor": "Red", "LevelName": "Gone"},
                                           {"GunColor": "Blue", "LevelName": "Far"}]})",
         "Config/LevelsConfig: Levels[1] \"Far\" has no template at \"Prefabs/Levels/Far\""},
    };
    // The parent object is present, so the only thing that can go wrong is the missing template,
    // and not the lookup that has a message of its own.
    world.CreateObject("Levels");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager would otherwise carry its state over from the case before. The reset comes
        // first, then the new file, and only then is the manager asked for again.
        testing_support::ResetSingletons();
        assets.Write("Config/LevelsConfig.json", c.config);
        Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
        levels.StartLevel();
        Frames(1);
        EXPECT_FALSE(levels.currentLevelGo);
        EXPECT_EQ(levels.startProblem(), c.problem);
    }
}

TEST_F(LevelsMgrTest, NextLevelKeepsTheRigsTurnAndTheEnemiesRestartResetsBoth) {
    const struct {
        const char* label;
        // A pointer to the member function lets one loop body check both steps against the same
        // starting state.
        void (Mgr::LevelsMgr::*step)();
        bool keepsTurnAndEnemies;
        int index; // after the step, of the two configured levels
    } cases[] = {
        {"next level", &Mgr::LevelsMgr::StartNextLevel, true, 1},
        {"restart", &Mgr::LevelsMgr::RestartLevel, false, 0},
    };
    // Configured once for both passes, so each pass must put the index, the enemy list and the
    // rig's pose back itself before taking its step.
    Mgr::LevelsMgr& levels = Configure({"Plain", "Turned"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        levels.currentLevelIndex = 0;
        // Emptied first so that the walker is the one entry. The size after the step is then 1 if
        // the list was kept and 0 if it was cleared.
        Mgr::EnemyMgr::Instance().ClearEenemy();
        Mgr::EnemyMgr::Instance().SetEnemey(
            world.CreateObject("Walker").AddComponent<Vantrok::GameLogic::Enemey>());
        const Quat turn = EulerToQuat(Vec3(0, 30, 0));
        // Moved and turned away from the start pose, since otherwise a step that left the rig
        // alone would look the same as one that reset it. The position returns to (0, 1, -10) in
        // both cases, the turn only on a restart.
        rig.cameraRig.transform().SetPosition(Vec3(3, 1, 5));
        rig.cameraRig.transform().SetRotation(turn);
        (levels.*c.step)();
        EXPECT_EQ(levels.currentLevelIndex, c.index);
        EXPECT_NEAR(glm::distance(rig.cameraRig.transform().position(), Vec3(0, 1, -10)), 0.0f, 1e-5f);
        EXPECT_NEAR(
            AngleBetween(rig.cameraRig.transform().rotation(), c.keepsTurnAndEnemies ? turn : IdentityQuat()),
            0.0f, 1e-3f);
        EXPECT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), c.keepsTurnAndEnemies ? 1u : 0u);
        Frames(1);
    }
}

// With two levels the index goes 0, 1, 0, 1. With one it stays 0, and there the change of object
// id is what shows that a new level was built.
TEST_F(LevelsMgrTest, NextLevelWrapsToTheFirstAndASingleLevelIsBuiltAfresh) {
    const struct {
        std::vector<std::string> levels;
        std::vector<int> indices; // after each StartNextLevel
    } cases[] = {
        {{"Plain"}, {0, 0}},
        {{"Plain", "Turned"}, {1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels.size());
        testing_support::ResetSingletons();
        // Configure creates its own "Levels" object. The old one is destroyed and given a frame to
        // go, so that the lookup by name cannot find the parent of the case before.
        if (GameObject old = GameObject::Find("Levels")) {
            engine::Destroy(old);
            Frames(1);
        }
        Mgr::LevelsMgr& levels = Configure(c.levels);
        for (int expected : c.indices) {
            // Taken before the step, because the name cannot tell two clones of "Plain" apart.
            const ObjectId before = levels.currentLevelGo.id();
            levels.StartNextLevel();
            Frames(1);
            EXPECT_EQ(levels.currentLevelIndex, expected);
            EXPECT_NE(levels.currentLevelGo.id(), before) << "a fresh clone";
            EXPECT_EQ(levels.currentLevelGo.name(), c.levels[static_cast<size_t>(expected)]);
            // One child means that the previous clone has gone from the parent and not merely been
            // replaced as the current level.
            EXPECT_EQ(levels.LevelsParentGo.transform().childCount(), 1);
        }
    }
}

// Uses the plain fixture because it creates no "Levels" object. Two similar lines are expected,
// one about an active object and one about any object, and the screen gets the second.
TEST_F(LevelFlowTest, WithoutALevelsObjectTheLinesAreWarningsAndTheScreenGetsTheReason) {
    testing_support::LogCapture log;
    Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
    levels.StartLevel();
    EXPECT_EQ(log.Count("The scene has no active object named \"Levels\"; no level can be shown"), 1);
    EXPECT_EQ(log.Count("The scene has no object named \"Levels\"; no level can be shown"), 1);
    EXPECT_EQ(levels.startProblem(), "The scene has no object named \"Levels\"; no level can be shown");
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << "the game's lines are information and warnings";
}

} // namespace

namespace {

// The level components are LevelBase and Level1 to Level4 (the shipped roots: LevelConfigReaderTest).
TEST(LevelComponentsTest, LevelBaseAndLevel1ToLevel4AreTheLevelComponents) {
    for (const char* kind : {"LevelBase", "Level1", "Level2", "Level3", "Level4"}) {
        EXPECT_TRUE(ComponentRegistry::Has(kind)) << kind;
    }
    // The negative check shows that the registry really tells names apart and does not answer yes
    // to everything.
    EXPECT_FALSE(ComponentRegistry::Has("Level5"));
}

} // namespace

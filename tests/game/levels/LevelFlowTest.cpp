#include "game/core/SingleBase.h"
#include "game/enemies/Enemey.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelStages.h"
#include "game/levels/LevelsMgr.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "tests/support/GameRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace Vantrok::GameLogic::Level;

namespace {

std::vector<std::string>* g_stageCalls = nullptr;

class ProbeStage : public LevelStageBase {
    ENGINE_COMPONENT(ProbeStage)
public:
    void OnStartStage() override { g_stageCalls->push_back(gameObject().name() + ".start"); }
    void OnFinishedStage() override { g_stageCalls->push_back(gameObject().name() + ".finish"); }
};
ENGINE_REGISTER_COMPONENT(ProbeStage);

class LevelFlowTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        Mgr::SingletonRegistry::ResetAllForTests();
        g_stageCalls = &calls;
        rig = testing_support::BuildGameRig();
        Frames(1);
    }
    void TearDown() override {
        g_stageCalls = nullptr;
        Mgr::SingletonRegistry::ResetAllForTests();
    }
    GameObject Child(GameObject parent, const char* name) {
        return world.CreateObject(name, parent.transform());
    }

    testing_support::GameRig rig;
    std::vector<std::string> calls;
};

TEST_F(LevelFlowTest, StagesAreTheDirectChildrenWithAStageInChildOrder) {
    GameObject level = world.CreateObject("Level");
    auto* base = level.AddComponent<LevelBase>();
    Child(level, "A").AddComponent<ProbeStage>();
    Child(level, "Plain");
    Child(level, "B").AddComponent<ProbeStage>();
    Child(Child(level, "C"), "Deep").AddComponent<ProbeStage>();
    Child(level, "D").AddComponent<ProbeStage>();
    Mgr::LevelStageMgr& stages = Mgr::LevelStageMgr::Instance();
    stages.SetCurrentLevelStage(*base);
    ASSERT_EQ(stages.levelStages.size(), 3u);
    EXPECT_EQ(stages.levelStages[2]->gameObject().name(), "D");
    EXPECT_EQ(calls, (std::vector<std::string>{"A.start"}));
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

TEST_F(LevelFlowTest, ColourTotalCountsEachStageEnemyColourOnceInOrder) {
    GameObject level = world.CreateObject("Level");
    GameObject s1 = Child(level, "S1");
    GameObject s2 = Child(level, "S2");
    auto enemy = [&](GameObject parent, ColorEeum c) {
        GameObject e = Child(parent, "E");
        e.AddComponent<Vantrok::GameLogic::Enemey>()->colorEeum = c;
        return e;
    };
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
}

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

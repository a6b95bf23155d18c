/*
 * Checks how the manager claims its single registered slot, when it loads the second scene, how it
 * looks up colours and how it runs delayed actions. The scene tests write a small build list into
 * temporary assets, then create managers or load scenes and inspect the World. The delay tests
 * start with two scenes loaded, which keeps the manager from loading more, and step frames to see
 * when actions run.
 */
#include "game/core/GameMgr.h"

#include "tests/game/core/CoreFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include "engine/object/World.h"
#include "engine/object/detail/WorldRecords.h"
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>

using Mgr::Action;
using Mgr::GameMgr;

namespace {

// Two scenes of our own: index 0 holds a GameMgr, index 1 a marker object.
class GameMgrTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        assets.Write("Scenes/BuildList.json", R"({ "scenes": ["First", "Second"] })");
        assets.Write("Scenes/First.scene.json",
                     R"({ "objects": [ { "name": "Manager", "components": [ { "type": "GameMgr" } ] } ] })");
        assets.Write("Scenes/Second.scene.json", R"({ "objects": [ { "name": "SecondMarker" } ] })");
    }

    GameMgr* AddManager(const char* name) { return world.CreateObject(name).AddComponent<GameMgr>(); }
    // Counts by build index because the same scene can be loaded more than once at a time.
    int LoadedCopiesOfScene(int buildIndex) const {
        const auto& scenes = world.scenes();
        return static_cast<int>(std::count_if(scenes.begin(), scenes.end(), [&](const engine::SceneInfo& s) {
            return s.buildIndex == buildIndex;
        }));
    }
    // Gives a scene handle, to compare with kKeptScene or SceneInfo::handle, not a build index.
    int SceneOf(const GameMgr* m) const {
        return engine::detail::WorldRecords::Get(world, m->gameObject().id())->scene;
    }

    testing_support::TempAssets assets;
};

TEST_F(GameMgrTest, TheFirstLiveManagerStaysRegisteredAndALaterOneSurvivesSceneLoads) {
    world.CreateScene("A");
    GameMgr* first = AddManager("First");
    EXPECT_EQ(GameMgr::Instance().Get(), first);
    Frames(1); // the additive load asked for by the first manager
    ASSERT_EQ(world.sceneCount(), 2);

    GameMgr* second = AddManager("Second");
    EXPECT_EQ(GameMgr::Instance().Get(), first);
    // The slot was taken, so this manager was moved to the kept scene, which is why it survives
    // the single load below.
    EXPECT_EQ(SceneOf(second), engine::kKeptScene);
    EXPECT_EQ(SceneOf(first), world.scenes().front().handle);

    // A single load unloads scene A with the registered manager; the kept one lives on, and the
    // new scene's manager takes the free slot and asks for scene 1 again.
    ASSERT_TRUE(world.LoadScene(0, engine::LoadSceneMode::Single));
    EXPECT_TRUE(second->gameObject());
    GameMgr* reloaded = GameMgr::Instance();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, second);
    EXPECT_EQ(reloaded->gameObject().name(), "Manager");
    // Scene 0 and the scene 1 it asked for. The kept scene is not part of this count.
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_TRUE(engine::GameObject::Find("SecondMarker"));
}

TEST_F(GameMgrTest, AfterTheRegisteredManagerIsDestroyedTheNextOneRegisters) {
    world.CreateScene("A");
    world.CreateScene("B");
    GameMgr* first = AddManager("First");
    engine::Destroy(first->gameObject());
    // The slot is checked after a frame, which lets the destruction take effect.
    Frames(1);
    EXPECT_FALSE(GameMgr::Instance());
    GameMgr* next = AddManager("Next");
    EXPECT_EQ(GameMgr::Instance().Get(), next);
    // It found the slot free, so it stays in an ordinary scene.
    EXPECT_NE(SceneOf(next), engine::kKeptScene);
}

TEST_F(GameMgrTest, WithOneSceneLoadedEveryManagerAsksForSceneOneEvenUnregistered) {
    world.CreateScene("A");
    AddManager("Registered");
    GameMgr* unregistered = AddManager("Unregistered");
    ASSERT_NE(GameMgr::Instance().Get(), unregistered);
    Frames(1);
    // Both managers started while A was the only scene, so each asked for its own copy.
    EXPECT_EQ(LoadedCopiesOfScene(1), 2);
}

TEST_F(GameMgrTest, WithTwoScenesLoadedNothingIsLoaded) {
    world.CreateScene("A");
    world.CreateScene("B");
    AddManager("Manager");
    // One frame is enough for the additive load in the tests above, so two would reveal an
    // unwanted one.
    Frames(2);
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_EQ(LoadedCopiesOfScene(1), 0);
}

TEST_F(GameMgrTest, AStartSceneLoadAddsSceneOneOnceTheStartSceneIsDone) {
    ASSERT_TRUE(world.LoadScene(0, engine::LoadSceneMode::Single));
    // No frame is run here: the additive load is finished by the time LoadScene returns.
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_EQ(GameMgr::Instance()->gameObject().name(), "Manager");
    EXPECT_TRUE(engine::GameObject::Find("SecondMarker"));
}

TEST_F(GameMgrTest, TheGameStartSceneHoldsFourDistinctOpaqueColours) {
    const std::filesystem::path previous = engine::Resources::Root();
    engine::Resources::SetRoot(testing_support::RepoAssets());
    testing_support::LogCapture log;
    const bool loaded = world.LoadScene(0, engine::LoadSceneMode::Single);
    // Restored before the first assertion, since a failed ASSERT leaves the test at once and would
    // keep the other root in place.
    engine::Resources::SetRoot(previous);
    ASSERT_TRUE(loaded);
    GameMgr* gm = GameMgr::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->colors.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(gm->colors[i].w, 1.0f);
        for (size_t j = i + 1; j < 4; ++j) {
            // Distance in RGB without alpha. For example, (1, 0, 0) and (0.9, 0.1, 0) are about
            // 0.14 apart and would fail as too alike.
            EXPECT_GT(glm::length(glm::vec3(gm->colors[i]) - glm::vec3(gm->colors[j])), 0.3f)
                << i << " vs " << j;
        }
    }
    EXPECT_EQ(gm->ColorOf(ColorEeum::Green), gm->colors[2]);
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_TRUE(engine::GameObject::Find("Levels"));
    EXPECT_EQ(log.CountContaining("colour table"), 0);
}

TEST_F(GameMgrTest, AColourTableOfTheWrongSizeIsReportedAndMissingColoursShowMagenta) {
    world.CreateScene("A");
    world.CreateScene("B");
    testing_support::LogCapture log;
    GameMgr* gm = AddManager("Manager");
    EXPECT_EQ(log.CountContaining("GameMgr on \"Manager\": the colour table holds 0 colours, 4 expected"), 1);
    EXPECT_EQ(gm->ColorOf(ColorEeum::Pink), engine::Color(1, 0, 1, 1));
    EXPECT_EQ(gm->ColorOf(static_cast<ColorEeum>(9)), engine::Color(1, 0, 1, 1));
    // Two lookups failed, for different values, yet only one report is made.
    EXPECT_EQ(log.CountContaining("no colour for value"), 1);
}

// ---- delayed actions ----

int g_bumps = 0;

// Counts in the object and in a global total, which can still be read once a component is
// destroyed.
class Bumper : public engine::Component {
    ENGINE_COMPONENT(Bumper)
public:
    int hits = 0;
    void Bump() {
        ++hits;
        ++g_bumps;
    }
};

class DelayTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        world.CreateScene("A");
        world.CreateScene("B"); // two scenes: the manager loads nothing
        gm = world.CreateObject("Manager").AddComponent<GameMgr>();
        // The total outlives each test's World, so it must start again from zero.
        g_bumps = 0;
    }
    GameMgr* gm = nullptr;
};

TEST_F(DelayTest, AZeroDelayRunsOnALaterFrameNotDuringTheCall) {
    int runs = 0;
    gm->DelayExeIEnumerator(0.0f, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    // The call itself must only queue the action, so the count changes no earlier than this frame.
    Frames(1);
    EXPECT_EQ(runs, 1);
    Frames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(DelayTest, AnActionRunsOnceItsGameTimeHasPassedAndEqualDelaysBothRun) {
    int a = 0;
    int b = 0;
    gm->DelayExeIEnumerator(1.0f, [&a] { ++a; });
    gm->DelayExeIEnumerator(1.0f, [&b] { ++b; });
    gm->DelayExeIEnumerator(1.0f, Action()); // waits, then does nothing
    // Three frames make 0.75 s, short of the delay, and the fourth reaches 1.0 s. Steps of 0.25
    // add up exactly in floating point, so the limit is met without rounding.
    Frames(3, 0.25f);
    EXPECT_EQ(a + b, 0);
    Frames(1, 0.25f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // The empty action's wait has ended too, leaving no routine behind.
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(DelayTest, WaitingActionsAreDroppedWhenTheManagerIsDeactivated) {
    int runs = 0;
    gm->DelayExeIEnumerator(0.5f, [&runs] { ++runs; });
    gm->gameObject().SetActive(false);
    Frames(60);
    gm->gameObject().SetActive(true);
    // Frames run again after reactivation to show that the wait is not resumed.
    Frames(60);
    EXPECT_EQ(runs, 0);
}

TEST_F(DelayTest, AnActionBoundToADestroyedComponentIsSkipped) {
    Bumper* kept = world.CreateObject("Kept").AddComponent<Bumper>();
    Bumper* doomed = world.CreateObject("Doomed").AddComponent<Bumper>();
    gm->DelayExeIEnumerator(0.5f, Action(doomed, &Bumper::Bump));
    // A lambda does not reveal which component it uses, so Bound names the one whose life decides
    // whether it runs.
    gm->DelayExeIEnumerator(0.5f, Action::Bound(doomed, [doomed] { doomed->Bump(); }));
    gm->DelayExeIEnumerator(0.5f, Action(kept, &Bumper::Bump));
    engine::Destroy(doomed->gameObject());
    Frames(60);
    // Under AddressSanitizer a call into the freed component would fail the run.
    EXPECT_EQ(kept->hits, 1);
    // Exactly one call in total shows that neither action of the destroyed component ran, without
    // reading that component.
    EXPECT_EQ(g_bumps, 1);
}

} // namespace

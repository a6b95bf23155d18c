/*
 * Checks which callbacks a component gets, in what order and in which frame. Recorder and the
 * types with one callback append lines to a shared list that g_events points to; a test changes
 * the world or runs frames, then takes the list and compares it with the expected events. Because
 * taking the list also empties it, a comparison covers just what happened since the last one. The
 * order of Take and Frame calls is therefore part of each such check.
 */
#include "engine/object/ComponentRegistry.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::WorldTest;

namespace {

// Points at the running test's list between SetUp and TearDown and is null otherwise. Recorder
// tests it before writing; the types with one callback do not, so they may only run while it is
// set.
std::vector<std::string>* g_events = nullptr;

class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
public:
    std::string label = "r";
    Ref<Recorder> other;
    GameObject target;
    void Fields(FieldVisitor& v) override {
        v.Field("label", label);
        v.Field("other", other);
        v.Field("target", target);
    }
    // The label is read at the time of the call, so callbacks that run before a test sets it are
    // logged under the default "r".
    void Log(const char* what) {
        if (g_events != nullptr) {
            g_events->push_back(label + ":" + what);
        }
    }

protected:
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
};
ENGINE_REGISTER_COMPONENT(Recorder);

class Spawner : public Component {
    ENGINE_COMPONENT(Spawner)
public:
    int spawned = 0;

protected:
    void Update() override {
        // Adds the Recorder in the first update only; later updates just raise the count.
        if (spawned++ == 0) {
            // Awake and OnEnable run inside AddComponent, before the assignment, so they are
            // logged as "r" and the later callbacks as "late".
            gameObject().AddComponent<Recorder>()->label = "late";
        }
    }
};

// Each uses one of the per-frame callbacks only.
class UpdateOnly : public Component {
    ENGINE_COMPONENT(UpdateOnly)
protected:
    void Update() override { g_events->push_back("u:Update"); }
};
class FixedOnly : public Component {
    ENGINE_COMPONENT(FixedOnly)
protected:
    void FixedUpdate() override { g_events->push_back("f:FixedUpdate"); }
};
class LateOnly : public Component {
    ENGINE_COMPONENT(LateOnly)
protected:
    void LateUpdate() override { g_events->push_back("l:LateUpdate"); }
};

class LifecycleTest : public WorldTest {
protected:
    void SetUp() override { g_events = &events; }
    // The events member is destroyed before the base fixture. With the pointer cleared, a callback
    // that comes later writes nothing instead of reaching a dead list.
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(LifecycleTest, CreationEnableFirstFrameUpdateInOrder) {
    GameObject go = world.CreateObject("A");
    go.AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable"}));
    // 1/60 s frames: the first physics step (0.02 s) comes in the second frame.
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(Take(), (Events{"r:Start", "r:Update", "r:LateUpdate"}));
    world.Frame(1.0f / 60.0f);
    // Two frames add up to 0.0333 s, enough for one step of 0.02 s but not for two.
    EXPECT_EQ(Take(), (Events{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, EachPassReachesTheComponentsThatUseItInCreationOrder) {
    GameObject go = world.CreateObject("A");
    // LateOnly is made before Recorder on purpose: "l" must then come ahead of "r" in the late
    // pass.
    auto* late = go.AddComponent<LateOnly>();
    go.AddComponent<Recorder>();
    go.AddComponent<FixedOnly>();
    auto* update = go.AddComponent<UpdateOnly>();
    Take();
    const Events everyone{"r:FixedUpdate", "f:FixedUpdate", "r:Update",
                          "u:Update",      "l:LateUpdate",  "r:LateUpdate"};
    world.Frame(0.02f);
    Take(); // starts
    for (int frame = 0; frame < 3; ++frame) {
        world.Frame(0.02f);
        EXPECT_EQ(Take(), everyone) << "frame " << frame;
    }
    // Left out while disabled, back once enabled again.
    update->SetEnabled(false);
    late->SetEnabled(false);
    world.Frame(0.02f);
    EXPECT_EQ(Take(), (Events{"r:FixedUpdate", "f:FixedUpdate", "r:Update", "r:LateUpdate"}));
    update->SetEnabled(true);
    late->SetEnabled(true);
    world.Frame(0.02f);
    // Components enabled again return to their old places in the order and are not put at the end.
    EXPECT_EQ(Take(), everyone);
    // A clone gets the same passes, after the original.
    Instantiate(go);
    // The clone's first frame also holds its Start, so its events are dropped and the next frame
    // is compared.
    world.Frame(0.02f);
    Take();
    world.Frame(0.02f);
    // The passes are not split by object: the fixed updates of both objects come before the first
    // Update of either.
    EXPECT_EQ(Take(), (Events{"r:FixedUpdate", "f:FixedUpdate", "r:FixedUpdate", "f:FixedUpdate", "r:Update",
                              "u:Update", "r:Update", "u:Update", "l:LateUpdate", "r:LateUpdate",
                              "l:LateUpdate", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, FirstActiveFrameComesBeforeAPhysicsStep) {
    GameObject go = world.CreateObject("A");
    go.AddComponent<Recorder>();
    Take();
    world.Frame(0.02f);
    // At 0.02 s a step is due in the very first frame, and Start must still come before it.
    EXPECT_EQ(Take(), (Events{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnablesWithoutSecondAwake) {
    GameObject parent = world.CreateObject("P");
    GameObject child = world.CreateObject("C", parent.transform());
    child.AddComponent<Recorder>();
    Frames(1);
    Take();
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched; it is inactive only through its parent.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(Take(), (Events{"r:OnDisable"}));
    Frames(1);
    EXPECT_TRUE(Take().empty()) << "an inactive object gets no updates";
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Events{"r:OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnlyWhenFirstActivated) {
    GameObject go = world.CreateObject("A");
    go.SetActive(false);
    // The component exists and is returned at once, but its callbacks wait for the object to
    // become active.
    Recorder* r = go.AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    Frames(2);
    EXPECT_TRUE(Take().empty());
    go.SetActive(true);
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable"}));
    Frames(1);
    // Only the first event is compared, so a physics step falling due in this frame makes no
    // difference.
    EXPECT_EQ(Take().front(), "r:Start");
    r->SetEnabled(false);
    EXPECT_EQ(Take(), (Events{"r:OnDisable"}));
    r->SetEnabled(false);
    EXPECT_TRUE(Take().empty()) << "enable/disable fire only on a change";
}

TEST_F(LifecycleTest, DestroyedObjectStaysUntilEndOfFrameThenHandlesTestFalse) {
    GameObject parent = world.CreateObject("P");
    GameObject child = world.CreateObject("C", parent.transform());
    Recorder* pr = parent.AddComponent<Recorder>();
    pr->label = "p";
    Recorder* cr = child.AddComponent<Recorder>();
    cr->label = "c";
    Ref<Recorder> ref(cr);
    Frames(1);
    Take();
    Destroy(parent);
    EXPECT_TRUE(parent) << "still present in the frame of its destruction";
    EXPECT_TRUE(ref);
    world.Frame(1.0f / 60.0f);
    const Events e = Take();
    // Updates still ran this frame, then children first: disable, destroy.
    const Events tail(e.end() - 4, e.end());
    // The child's pair is complete before the parent's begins. Only the last four events are
    // compared because the frame's updates come ahead of them.
    EXPECT_EQ(tail, (Events{"c:OnDisable", "c:OnDestroy", "p:OnDisable", "p:OnDestroy"}));
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    // A new object may reuse the slot: the old handles still test false.
    GameObject again = world.CreateObject("again");
    EXPECT_TRUE(again);
    EXPECT_FALSE(parent);
}

TEST_F(LifecycleTest, DestroyAfterDelayTakesEffectInTheFrameItIsDue) {
    GameObject go = world.CreateObject("A");
    Destroy(go, 0.5f);
    int frames = 0;
    while (go && frames < 100) {
        world.Frame(1.0f / 60.0f);
        ++frames;
    }
    // Thirty frames of 1/60 s make 0.5 s, and the frame that removes the object is counted. The
    // limit of 100 ends the loop should the object never go.
    EXPECT_EQ(frames, 30);
}

TEST_F(LifecycleTest, DeadHandleCallsFailSoftly) {
    GameObject go = world.CreateObject("A");
    Transform t = go.transform();
    Destroy(go);
    Frames(1);
    // A write through a dead handle does nothing, and the reads below give zero, null or an empty
    // name.
    t.SetPosition(Vec3(1, 2, 3));
    EXPECT_EQ(t.position(), Vec3(0.0f));
    EXPECT_EQ(go.AddComponent<Recorder>(), nullptr);
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(go.name(), "");
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    GameObject go = world.CreateObject("A");
    go.AddComponent<Spawner>();
    world.Frame(1.0f / 60.0f);
    // Created inside Update: creation callbacks at once (before the label is set), no update yet.
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable"})) << "no update before its first active frame";
    world.Frame(1.0f / 60.0f);
    // Start comes first in the second frame, and 0.0333 s have now passed, so a physics step
    // follows it.
    EXPECT_EQ(Take(), (Events{"late:Start", "late:FixedUpdate", "late:Update", "late:LateUpdate"}));
}

} // namespace

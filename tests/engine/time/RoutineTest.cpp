// Timed routines: a routine resumes in a later frame (never the one it started) once its wait is
// over, and is dropped, unfinished, when its component's object is deactivated or destroyed.
#include "engine/time/Routine.h"
#include "engine/time/Time.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using testing_support::WorldTest;

namespace {

// Notes the frame of each resume. The two waits in a row show that the second is counted from the
// first resume, not from the start.
class Waiter : public Component {
    ENGINE_COMPONENT(Waiter)
public:
    std::vector<long long> resumedAt;
    Routine Wait(float seconds) {
        co_await WaitForSeconds(seconds);
        resumedAt.push_back(Time::frameCount());
        co_await WaitForSeconds(seconds);
        resumedAt.push_back(Time::frameCount());
    }
};

TEST_F(WorldTest, RoutineResumesInALaterFrameAtTheEndOfItsWait) {
    GameObject go = world.CreateObject("A");
    Waiter* w = go.AddComponent<Waiter>();
    Frames(1); // frame 1
    w->StartCoroutine(w->Wait(0.0f));
    EXPECT_TRUE(w->resumedAt.empty()) << "never in the frame it started";
    Frames(2);
    // Started in frame 1, a wait of zero still costs one frame each time: 2, then 3.
    EXPECT_EQ(w->resumedAt, (std::vector<long long>{2, 3}));

    Waiter* w2 = go.AddComponent<Waiter>();
    w2->StartCoroutine(w2->Wait(0.2f)); // started in frame 3
    Frames(30);
    // 0.2 s is 12 frames at 60 a second, so 3 + 12 = 15 and 15 + 12 = 27.
    EXPECT_EQ(w2->resumedAt, (std::vector<long long>{15, 27}));
}

TEST_F(WorldTest, RoutineNeverRunsOnceItsObjectIsGone) {
    const struct {
        const char* name;
        bool destroy;
    } cases[] = {{"deactivated", false}, {"destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject go = world.CreateObject("A");
        Waiter* w = go.AddComponent<Waiter>();
        w->StartCoroutine(w->Wait(0.1f));
        EXPECT_EQ(world.routineCount(), 1u);
        if (c.destroy) {
            Destroy(go);
        } else {
            go.SetActive(false);
        }
        // The 0.1 s wait is 6 frames, so 20 frames would be enough for both resumes if the routine
        // were still there.
        Frames(20);
        EXPECT_EQ(world.routineCount(), 0u);
        // `w` may be read only in this case; in the other its object has been destroyed.
        if (!c.destroy) {
            EXPECT_TRUE(w->resumedAt.empty());
            go.SetActive(true);
            Frames(20);
            EXPECT_TRUE(w->resumedAt.empty()) << "a dropped routine does not come back";
            Destroy(go);
            Frames(1);
        }
    }
}

TEST_F(WorldTest, RoutineOnInactiveObjectDoesNotStart) {
    GameObject go = world.CreateObject("A");
    Waiter* w = go.AddComponent<Waiter>();
    go.SetActive(false);
    w->StartCoroutine(w->Wait(0.0f));
    // The count is checked with no frame in between: the start itself is refused, so nothing is
    // left to resume if the object becomes active later.
    EXPECT_EQ(world.routineCount(), 0u);
}

} // namespace

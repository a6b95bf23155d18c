/*
 * Runs tweens frame by frame in a test world and checks the frame they complete on, the values
 * they write and what ends them early. A tween started on a node reads its start value when its
 * delay is over, writes the node every frame and then calls its completion. Tweens are stepped in
 * creation order, which decides who writes last and whose completion comes first in a shared
 * frame. Much of the expected data is frame arithmetic at 60 frames a second, so 0.5 s is 30
 * frames.
 */
#include "engine/tween/Tween.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/tween/TweenSystem.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Runs a piece of code from its first Update, the way game code starts tweens.
class TweenStarter : public Component {
    ENGINE_COMPONENT(TweenStarter)
public:
    std::function<void()> onUpdate;
    void Finished() { ++finished; }
    int finished = 0;

protected:
    void Update() override {
        if (onUpdate) {
            // The function is moved out and the member cleared before the call, so it runs once,
            // and the code it runs may set onUpdate anew. The explicit null is needed because a
            // moved-from std::function is not guaranteed to be empty.
            auto fn = std::move(onUpdate);
            onUpdate = nullptr;
            fn();
        }
    }
};
ENGINE_REGISTER_COMPONENT(TweenStarter);

// Gives each test a scene and one node to move; the tests add further objects themselves.
class TweenTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        world.CreateScene("Test");
        node = world.CreateObject("Node").transform();
    }
    /// Runs frames until `done` holds or `limit` frames ran; returns the frame count then.
    long long RunUntil(const std::function<bool()>& done, int limit = 1000, float dt = 1.0f / 60.0f) {
        // `done` is asked before each frame, so no frame runs if it already holds. The limit ends
        // the loop when a tween never completes, and the caller then sees it from its own
        // variables.
        for (int i = 0; i < limit && !done(); ++i) {
            world.Frame(dt);
        }
        return world.frameCount();
    }
    Transform node;
};

void ExpectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_F(TweenTest, CompletesExactlyOnTheFrameItsTimeIsUp) {
    const struct {
        float duration, delay, fps;
        // This is (delay + duration) * fps: (1.0 + 2.0) * 60 = 180 and (0.2 + 0.5) * 30 = 21. A
        // tween of zero length still takes one frame.
        int frames; // frames after the starting one
    } cases[] = {
        {0.5f, 0.0f, 60.0f, 30}, {0.2f, 0.0f, 60.0f, 12}, {2.0f, 1.0f, 60.0f, 180},
        {0.5f, 0.0f, 50.0f, 25}, {0.5f, 0.2f, 30.0f, 21}, {0.0f, 0.0f, 60.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "duration " << c.duration << " delay " << c.delay << " fps " << c.fps);
        // Each case gets its own starter. Those of earlier cases stay in the world but do nothing,
        // as their function has been used up.
        auto* starter = world.CreateObject("Starter").AddComponent<TweenStarter>();
        long long started = -1;
        long long completed = -1;
        starter->onUpdate = [&] {
            started = world.frameCount();
            Tween::Move(node, Vec3(1, 2, 3), c.duration).SetDelay(c.delay).OnComplete([&] {
                completed = world.frameCount();
            });
        };
        RunUntil([&] { return completed >= 0; }, 1000, 1.0f / c.fps);
        ASSERT_GE(started, 0);
        EXPECT_EQ(completed - started, c.frames);
        ExpectVecNear(node.position(), Vec3(1, 2, 3));
        // Back to the origin, or the next case would begin at its target and the position check
        // would prove nothing.
        node.SetPosition(Vec3(0));
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheEndIsExact) {
    node.SetPosition(Vec3(0, 0, 0));
    Tween::Move(node, Vec3(10, 0, 0), 0.5f);
    Frames(15);                                  // half way
    EXPECT_NEAR(node.position().x, 7.5f, 1e-3f); // 1 - (1 - 0.5)^2
    Frames(15);
    EXPECT_EQ(node.position(), Vec3(10, 0, 0));
    // A finished tween is gone from the count in the frame it completes, with no further frame
    // needed.
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    Tween::Move(node, Vec3(0, 0, 0), 0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(node.position().x, 5.0f, 1e-3f);
}

TEST_F(TweenTest, EasesRunFromZeroToOneAndOutQuadLeadsLinear) {
    // Walks the enum by value, so only eases between Linear and InOutSine are covered; one placed
    // outside that range would be skipped.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutSine); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f, 1e-6f);
        float last = 0.0f;
        for (float t = 0.05f; t <= 1.0f; t += 0.05f) {
            const float v = EaseValue(static_cast<Ease>(e), t);
            // The curve may not fall between samples; the small margin allows for float rounding.
            EXPECT_GE(v, last - 1e-6f);
            last = v;
        }
    }
    // At 0.3 OutQuad gives 1 - 0.7^2 = 0.51 and InQuad 0.3^2 = 0.09, one on each side of linear.
    EXPECT_GT(EaseValue(Ease::OutQuad, 0.3f), 0.3f);
    EXPECT_LT(EaseValue(Ease::InQuad, 0.3f), 0.3f);
}

TEST_F(TweenTest, DelayLeavesTheNodeAloneAndReadsTheStartWhenItEnds) {
    node.SetPosition(Vec3(0, 0, 0));
    Tween::Move(node, Vec3(0, 0, 10), 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(10);
    EXPECT_EQ(node.position(), Vec3(0, 0, 0));
    node.SetPosition(Vec3(0, 0, 4)); // moved by someone else during the delay
    Frames(20 + 30);                 // delay over, then half of the run
    // With the start read after the delay, half way is 4 + (10 - 4) / 2 = 7. A start read at
    // creation would give 5.
    EXPECT_NEAR(node.position().z, 7.0f, 1e-3f);
}

TEST_F(TweenTest, CompletionsRunInTheOrderTheirTimesEnd) {
    std::vector<std::string> order;
    Tween::Move(node, Vec3(1, 0, 0), 0.5f).SetDelay(0.5f).OnComplete([&] { order.push_back("delayed"); });
    Tween::ScaleLocal(node, Vec3(2), 0.8f).OnComplete([&] { order.push_back("scale"); });
    Tween::LocalRotate(node, EulerToQuat(Vec3(0, 90, 0)), 1.0f).OnComplete([&] {
        order.push_back("rotate a");
    });
    Tween::Rotate(node, EulerToQuat(Vec3(0, 90, 0)), 1.0f).OnComplete([&] { order.push_back("rotate b"); });
    // The scale takes 0.8 * 60 = 48 frames, so one frame before that nothing may have completed,
    // although the delayed move was created first.
    Frames(47);
    EXPECT_TRUE(order.empty());
    Frames(1);
    EXPECT_EQ(order, std::vector<std::string>({"scale"}));
    // This makes 60 frames: the delayed move (0.5 + 0.5 s) and both rotations (1 s) end together.
    Frames(12);
    // Same frame: creation order.
    EXPECT_EQ(order, std::vector<std::string>({"scale", "delayed", "rotate a", "rotate b"}));
}

TEST_F(TweenTest, LocalEulerTakesTheShortestWayNeverMoreThanAFullTurn) {
    // `delta` is the signed turn expected: 0 to 270 goes back by 90, and 0 to 750 drops two full
    // turns and goes on by 30.
    const struct {
        float from, to, delta;
    } cases[] = {
        {270, 360, 90}, // Pink to Red
        {270, 0, 90},   {0, 90, 90}, {90, 0, -90}, {350, 10, 20}, {10, 350, -20}, {0, 270, -90}, {0, 750, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        node.SetLocalEulerAngles(Vec3(0, 0, c.from));
        const Quat start = node.localRotation();
        Tween::LocalRotateEuler(node, Vec3(0, 0, c.to), 0.2f).SetEase(Ease::Linear);
        float prevTurn = 0.0f;
        // 0.2 s is 12 frames and the ease is linear, so after frame f the turn is delta * f / 12.
        for (int f = 1; f <= 12; ++f) {
            world.Frame(1.0f / 60.0f);
            // Signed turn about local z so far.
            const Quat rel = glm::inverse(start) * node.localRotation();
            const Vec3 x = rel * Vec3(1, 0, 0);
            const float turn = std::atan2(x.y, x.x) * kRad2Deg;
            EXPECT_NEAR(turn, c.delta * f / 12.0f, 0.05f) << "frame " << f;
            // The turn may only grow in size: a tween that first swung the other way or overshot
            // and came back would fail here.
            EXPECT_GE(std::fabs(turn) + 1e-3f, std::fabs(prevTurn));
            prevTurn = turn;
        }
        // Compared as a difference of angles, because 360 and 0, or 750 and 30, are the same
        // rotation and the angle read back need not be the number that was asked for.
        EXPECT_NEAR(DeltaAngle(node.localEulerAngles().z, c.to), 0.0f, 0.01f);
        EXPECT_EQ(Tweens::ActiveCount(), 0);
    }
}

TEST_F(TweenTest, WorldTweensWorkUnderAMovedParent) {
    Transform parent = world.CreateObject("Parent").transform();
    // The parent is offset, turned and scaled, so the node's local and world values differ and a
    // tween that wrote its world target as a local value would miss.
    parent.SetPosition(Vec3(5, 0, 0));
    parent.SetRotation(EulerToQuat(Vec3(0, 90, 0)));
    parent.SetLocalScale(Vec3(2));
    node.SetParent(parent, false);
    // Normalized because these numbers do not have unit length, and a rotation must.
    const Quat target = glm::normalize(Quat(1.0f, 0.0f, 0.5f, 0.0f));
    bool done = false;
    Tween::Move(node, Vec3(0, 1, -10), 0.5f);
    Tween::Rotate(node, target, 0.5f).OnComplete([&] { done = true; });
    Frames(30);
    EXPECT_TRUE(done);
    ExpectVecNear(node.position(), Vec3(0, 1, -10), 1e-3f);
    EXPECT_LT(AngleBetween(node.rotation(), target), 0.01f);
}

TEST_F(TweenTest, TwoTweensOnOneNodeRunSideBySideTheLaterWritingLast) {
    node.SetPosition(Vec3(0));
    int completions = 0;
    Tween::Move(node, Vec3(10, 0, 0), 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Tween::Move(node, Vec3(0, 0, -4), 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Tween::ScaleLocal(node, Vec3(3), 0.5f).OnComplete([&] { ++completions; });
    Frames(15);
    // The later move wins while both run (its start, read in its first frame after the first move's
    // first step, has x = 1/6, so x only drifts back towards 0).
    EXPECT_NEAR(node.position().z, -2.0f, 1e-3f);
    // The later move is half way through its 30 frames, so half of its starting x of 1/6 is left.
    EXPECT_NEAR(node.position().x, 10.0f / 60.0f * 0.5f, 1e-3f);
    Frames(15);
    ExpectVecNear(node.position(), Vec3(0, 0, -4), 1e-3f);
    EXPECT_EQ(node.localScale(), Vec3(3));
    // The second move and the scale are done; the first move is at frame 30 of 60.
    EXPECT_EQ(completions, 2);
    // At frame 45 of 60 the first move gives 10 * 0.75 = 7.5. It writes the whole position, so z
    // returns to 0 as well.
    Frames(15);
    // The first move still runs from its own start, alone now.
    ExpectVecNear(node.position(), Vec3(7.5f, 0, 0), 1e-3f);
    Frames(15);
    EXPECT_EQ(node.position(), Vec3(10, 0, 0));
    EXPECT_EQ(completions, 3);
}

TEST_F(TweenTest, TweenDiesWithItsObjectAndNeverCompletes) {
    GameObject go = world.CreateObject("Ball");
    // The child is not destroyed by name; its tween has to end because the child goes with its
    // parent.
    Transform child = world.CreateObject("Child", go.transform()).transform();
    int completions = 0;
    Tweener own = Tween::ScaleLocal(go.transform(), Vec3(0.2f), 0.5f).OnComplete([&] { ++completions; });
    Tweener onChild = Tween::Move(child, Vec3(1), 0.5f).OnComplete([&] { ++completions; });
    Frames(10);
    Destroy(go);
    EXPECT_TRUE(own.IsActive()); // the object lives until the frame ends
    Frames(1);
    EXPECT_FALSE(go);
    // Well past the 30 frames both tweens needed, so a completion that was only late would show up
    // here.
    Frames(40);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(own.IsActive());
    EXPECT_FALSE(onChild.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, OwnerBoundCompletionIsSkippedWhenTheOwnerIsGone) {
    GameObject ownerGo = world.CreateObject("Owner");
    auto* starter = ownerGo.AddComponent<TweenStarter>();
    GameObject otherOwner = world.CreateObject("Other");
    int plain = 0;
    int byObject = 0;
    // Three ways to name an owner: a component with its member function, a Ref with a lambda, and
    // a game object with a lambda. Only the first two belong to the object destroyed below.
    Tween::Move(node, Vec3(1), 0.5f).OnComplete(starter, &TweenStarter::Finished);
    Tween::Move(node, Vec3(1), 0.5f).OnComplete(Ref<TweenStarter>(starter), [&] { ++plain; });
    Tween::Move(node, Vec3(1), 0.5f).OnComplete(otherOwner, [&] { ++byObject; });
    Frames(5);
    Destroy(ownerGo);
    Frames(30);
    // The tweens end in frame 30, after the owner went in frame 5. The member completion has no
    // counter to read here, because its starter is gone.
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(byObject, 1);
    EXPECT_EQ(node.position(), Vec3(1)); // the tweens themselves ran to the end

    // With the owner alive the member completion runs.
    auto* alive = world.CreateObject("Alive").AddComponent<TweenStarter>();
    Tween::Move(node, Vec3(2), 0.5f).OnComplete(alive, &TweenStarter::Finished);
    Frames(30);
    EXPECT_EQ(alive->finished, 1);
}

TEST_F(TweenTest, CompletionsMayStartTweensKillTweensAndDestroyObjects) {
    GameObject victim = world.CreateObject("Victim");
    Transform other = world.CreateObject("Other").transform();
    long long start = world.frameCount();
    long long secondDone = -1;
    bool killedRan = false;
    // Without the Kill in frame 30 this would complete in frame 60, inside the frames run below.
    Tweener killed = Tween::Move(other, Vec3(5), 1.0f).OnComplete([&] { killedRan = true; });
    Tween::ScaleLocal(victim.transform(), Vec3(3), 2.0f).OnComplete([&] { killedRan = true; });
    Tween::Move(node, Vec3(1), 0.5f).OnComplete([&] {
        killed.Kill();
        Destroy(victim);
        // A chained tween made inside a completion starts its clock in this frame.
        Tween::Move(node, Vec3(2), 0.5f).OnComplete([&] { secondDone = world.frameCount(); });
        for (int i = 0; i < 50; ++i) { // enough to grow the storage during the walk
            Tween::Move(world.CreateObject("Extra" + std::to_string(i)).transform(), Vec3(1), 0.1f);
        }
    });
    Frames(60);
    // 30 frames for the first move and 30 for the chained one. If the chained clock started a
    // frame later, secondDone would still be -1 here.
    EXPECT_EQ(secondDone - start, 60);
    EXPECT_FALSE(killedRan);
    EXPECT_FALSE(victim);
    EXPECT_EQ(node.position(), Vec3(2));
    // The two-second scale on the victim would still be running at frame 60, so a count of zero
    // shows that it ended with its object.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, CapacityGrowsStorageAndIsNoLimit) {
    Tweens::SetCapacity(2000, 50);
    EXPECT_EQ(Tweens::tweenCapacity(), 2000);
    EXPECT_EQ(Tweens::sequenceCapacity(), 50);
    // Asks for room for 4 tweens and then starts 10, all of which must run and complete.
    Tweens::SetCapacity(4, 1);
    std::vector<Transform> nodes;
    int completions = 0;
    for (int i = 0; i < 10; ++i) {
        nodes.push_back(world.CreateObject("N" + std::to_string(i)).transform());
        Tween::Move(nodes.back(), Vec3(float(i)), 0.25f).OnComplete([&] { ++completions; });
    }
    EXPECT_EQ(Tweens::ActiveCount(), 10);
    Frames(15);
    EXPECT_EQ(completions, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(nodes[i].position(), Vec3(float(i)));
    }
}

TEST_F(TweenTest, KilledOrFinishedHandlesIgnoreSettersAndStaleIdsDoNotReachNewTweens) {
    Tweener a = Tween::Move(node, Vec3(1), 0.5f);
    a.Kill();
    EXPECT_FALSE(a.IsActive());
    // The new tween may reuse a's slot; a's setters must not touch it.
    int completions = 0;
    Tweener b = Tween::Move(node, Vec3(3), 0.5f).OnComplete([&] { ++completions; });
    // If these setters reached b, its delay would keep it from finishing in 30 frames and its
    // completion would add 100 instead of 1.
    a.SetDelay(10.0f).OnComplete([&] { completions += 100; });
    Frames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(b.IsActive());
    EXPECT_EQ(node.position(), Vec3(3));
    // A tween on a dead handle is inert.
    Tweener dead = Tween::Move(Transform(), Vec3(1), 0.5f);
    EXPECT_FALSE(dead.IsActive());
}

TEST_F(TweenTest, KillAllFromACompletionStopsTheTweensStillToRunThisFrame) {
    std::vector<int> done;
    Tween::Move(node, Vec3(1), 0.5f).OnComplete([&] {
        done.push_back(1);
        Tweens::KillAll();
    });
    // Ends in the same frame as the first move but has its turn after it, so KillAll reaches it
    // just before its last step.
    Tween::Move(node, Vec3(2), 0.5f).OnComplete([&] { done.push_back(2); });
    Tween::ScaleLocal(node, Vec3(2), 1.0f).OnComplete([&] { done.push_back(3); });
    // 60 frames also cover the full second of the scale, so a tween that survived KillAll would
    // have added its number.
    Frames(60);
    EXPECT_EQ(done, std::vector<int>({1}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(node.position(), Vec3(1)); // the second move was killed before it wrote its end
}

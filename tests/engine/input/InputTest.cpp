// The pointer and keys as a frame sees them: what was fed since the last sampling, with the
// "went down" and "was released" edges lasting that one frame only.
#include "engine/input/Input.h"
#include "engine/object/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Kind = InputEvent::Kind;

// The three members are kind, position and key name; a pointer event leaves the key name empty.
InputEvent Pointer(Kind kind, float x, float y) {
    return InputEvent{kind, Vec2(x, y), {}};
}
// The position is zero here, and none of the tests that feed keys alone look at the pointer.
InputEvent Key(Kind kind, const std::string& key) {
    return InputEvent{kind, Vec2(0.0f), key};
}

// down and up are the edges of the last frame, held is the state after its last event. The cases
// fill these by position, so {true, false, true, {10, 20}} reads as pressed, not released, held,
// at (10, 20).
struct PointerState {
    bool down, up, held;
    Vec2 at;
};

// Each case replays whole frames and checks only what the last one sees. To show that an edge has
// ended, a case adds an empty frame: after a down at (1, 2), an up at (3, 4) and then nothing,
// both edges and held are false while the position stays (3, 4).
TEST(InputTest, ThePointerAcrossFramesHasOneFrameEdgesAndFollowsTheLastEvent) {
    struct Case {
        const char* what;
        // One inner list per Sample call; an empty one is a frame in which nothing was fed.
        std::vector<std::vector<InputEvent>> frames; // the events fed before each frame
        PointerState last;                           // as the last frame sees it
    } cases[] = {
        {"a press", {{Pointer(Kind::PointerDown, 10, 20)}}, {true, false, true, {10, 20}}},
        {"a press, then a frame without events: still held, no new press",
         {{Pointer(Kind::PointerDown, 10, 20)}, {}},
         {false, false, true, {10, 20}}},
        {"a tap inside one frame: both edges, not held",
         {{Pointer(Kind::PointerDown, 10, 20), Pointer(Kind::PointerUp, 12, 22)}},
         {true, true, false, {12, 22}}},
        {"a drag: the position follows, no press",
         {{Pointer(Kind::PointerDown, 10, 20)},
          {Pointer(Kind::PointerMove, 30, 40), Pointer(Kind::PointerMove, 50, 60)}},
         {false, false, true, {50, 60}}},
        {"a release",
         {{Pointer(Kind::PointerDown, 1, 2)}, {Pointer(Kind::PointerUp, 3, 4)}},
         {false, true, false, {3, 4}}},
        {"a release is gone the frame after",
         {{Pointer(Kind::PointerDown, 1, 2)}, {Pointer(Kind::PointerUp, 3, 4)}, {}},
         {false, false, false, {3, 4}}},
        {"hovering moves the pointer without a press",
         {{Pointer(Kind::PointerMove, 7, 8)}},
         {false, false, false, {7, 8}}},
        {"up then down in one frame (a second tap): held again",
         {{Pointer(Kind::PointerDown, 1, 1)},
          {Pointer(Kind::PointerUp, 1, 1), Pointer(Kind::PointerDown, 5, 5)}},
         {true, true, true, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Input for each case, as a pointer left held by one case would still be held in the
        // next.
        Input in;
        for (const auto& frame : c.frames) {
            for (const InputEvent& e : frame) {
                in.Queue(e);
            }
            // Called for empty frames too, because it is sampling, not the next event, that ends
            // the previous frame's edges.
            in.Sample();
        }
        // The two edges do not exclude each other or follow from held: an up and then a down in
        // one frame sets both, and held is true because the down came last.
        EXPECT_EQ(in.pointerDown, c.last.down);
        EXPECT_EQ(in.pointerUp, c.last.up);
        EXPECT_EQ(in.pointerHeld, c.last.held);
        EXPECT_EQ(in.pointer, c.last.at);
    }
}

// One Input runs through all five frames, so their order matters: each frame starts with the keys
// the earlier ones left held.
TEST(InputTest, AKeyHeldDownFiresOnceAndItsReleaseOneFrame) {
    Input in;
    // One call is one frame: the events go in as listed, then a single Sample takes them all.
    const auto frame = [&](std::vector<InputEvent> events) {
        for (const InputEvent& e : events) {
            in.Queue(e);
        }
        in.Sample();
    };
    frame({Key(Kind::KeyDown, "1")});
    EXPECT_TRUE(in.keysDown.contains("1"));
    EXPECT_TRUE(in.keysHeld.contains("1"));
    // The system's key repeat sends more downs while the key is held: not new presses.
    frame({Key(Kind::KeyDown, "1"), Key(Kind::KeyDown, "2")});
    EXPECT_FALSE(in.keysDown.contains("1"));
    EXPECT_TRUE(in.keysDown.contains("2"));
    EXPECT_TRUE(in.keysHeld.contains("1"));
    frame({Key(Kind::KeyUp, "1")});
    EXPECT_TRUE(in.keysUp.contains("1"));
    EXPECT_FALSE(in.keysHeld.contains("1"));
    EXPECT_TRUE(in.keysHeld.contains("2")) << "one key's release leaves the others held";
    // "2" is still held here, yet it gives no down edge, since holding a key is not a press.
    frame({});
    EXPECT_TRUE(in.keysUp.empty());
    EXPECT_TRUE(in.keysDown.empty());
    // Pressed and released between two frames: both edges in the one frame, not held after it.
    frame({Key(Kind::KeyDown, "Space"), Key(Kind::KeyUp, "Space")});
    EXPECT_TRUE(in.keysDown.contains("Space"));
    EXPECT_TRUE(in.keysUp.contains("Space"));
    EXPECT_FALSE(in.keysHeld.contains("Space"));
}

// The World built here becomes the current one, so the static functions and the pointer from
// GetSystem work on the same Input.
TEST(InputTest, TheStaticViewReadsTheCurrentWorldsInputAndOnlyTheFirstButton) {
    World world;
    Input* in = world.GetSystem<Input>();
    ASSERT_NE(in, nullptr);
    std::vector<Kind> seen;
    Input::SetFeedObserver([&](const InputEvent& e) { seen.push_back(e.kind); });
    Input::Feed(Pointer(Kind::PointerDown, 40, 50));
    Input::Feed(Key(Kind::KeyDown, "Escape"));
    // The observer is set through a static function and refers to the local vector seen, so it has
    // to go before this test ends.
    Input::SetFeedObserver({});
    EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "fed, not yet sampled";
    in->Sample();
    // The observer was already removed when Sample ran, so both kinds were reported by Feed
    // itself, in the order fed.
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::PointerDown, Kind::KeyDown}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Button 0 is down and held at this moment, so an answer that ignored the index would show up
    // here.
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::mousePosition(), Vec2(40, 50));
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    EXPECT_FALSE(Input::GetKeyDown("escape")) << "key names are exact";
    // Read back with no Sample in between: the screen size takes effect at once, unlike fed
    // events.
    Input::SetScreenSize(Vec2(480, 800));
    EXPECT_EQ(Input::screenSize(), Vec2(480, 800));
}

TEST(InputTest, WithoutAWorldNothingIsPressedAndTheScreenHasItsDefaultSize) {
    // If a world were still current, the static functions would answer from its Input and the
    // checks below would mean nothing.
    ASSERT_EQ(World::CurrentOrNull(), nullptr);
    Input::Feed(Pointer(Kind::PointerDown, 1, 1)); // dropped, no crash
    // With no world to keep it, the size is not remembered: 10 x 10 goes in and the default comes
    // back below.
    Input::SetScreenSize(Vec2(10, 10));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetKey("1"));
    EXPECT_EQ(Input::mousePosition(), Vec2(0.0f));
    EXPECT_EQ(Input::screenSize(), Vec2(1280, 720));
}

} // namespace
} // namespace engine

/*
 * Checks how pointer input finds a widget and which events its receivers then get, along with the
 * RectTransform layout that hit testing depends on. Widgets are placed by rectangle and input goes
 * through the fixture's helpers. Record attaches a recorder that logs events as "Name:Event", and
 * Take hands over the log and empties it, so each expectation covers what happened since the
 * previous Take. The order of the logged events is part of what is checked. The layout tests
 * compare rectangles worked out by hand for known screen sizes.
 */
#include "engine/headless/Script.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using namespace ui_test;

namespace {

// The button covers x 100 to 300 and y 100 to 180. The lower edges belong to it and the upper ones
// do not, so two widgets side by side never both claim the point on their shared edge.
TEST_F(UiTest, ATapOnAButtonClicksItAndATapBesideItDoesNot) {
    int clicks = 0;
    ButtonWidget("Button", Vec2(100, 100), Vec2(200, 80), &clicks);
    Tap(Vec2(150, 120));
    EXPECT_EQ(clicks, 1);
    Tap(Vec2(99, 120));  // just left of it
    Tap(Vec2(300, 120)); // the right edge is outside
    EXPECT_EQ(clicks, 1);
    Tap(Vec2(100, 100)); // the bottom-left corner is inside
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, AScriptedTapHitsAButtonByLayoutWithoutARenderer) {
    int clicks = 0;
    ButtonWidget("Button", Vec2(600, 300), Vec2(100, 100), &clicks);
    std::string error;
    std::optional<Script> script = Script::Parse(R"([{"t": 0.1, "tap": [650, 350]}])", error);
    ASSERT_TRUE(script) << error;
    ScriptPlayer player(std::move(*script), nullptr);
    // Twenty frames of 1/60 s cover about 0.33 s. The tap is due at 0.1 s, around the sixth frame,
    // which leaves plenty of frames for its press and release.
    for (int i = 0; i < 20; ++i) {
        // The player gets the time one step ahead, so input due in the coming frame is fed before
        // Frame handles it.
        player.BeforeFrame(world.time() + 1.0 / 60.0);
        Frame();
        player.AfterFrame();
    }
    EXPECT_EQ(clicks, 1);
}

// Draw order decides who is hit: the canvas sorting order first, then later siblings over earlier
// ones and children over their parents.
TEST_F(UiTest, OnOverlappingWidgetsOnlyTheTopOneIsHit) {
    int first = 0, second = 0, child = 0, over = 0;
    GameObject a = ButtonWidget("First", Vec2(0, 0), Vec2(200, 200), &first);
    ButtonWidget("Second", Vec2(100, 100), Vec2(200, 200), &second); // later sibling: on top
    ButtonWidget("Child", Vec2(10, 10), Vec2(50, 50), &child, a);    // child draws over its parent
    // A canvas enabled later but sorted lower stays below; one sorted higher is on top of all.
    GameObject low = world.CreateObject("LowCanvas");
    low.AddComponent<Canvas>()->sortingOrder = -1;
    int lowClicks = 0;
    // It fills the screen, so it lies under each of the other buttons and gets a tap that misses
    // them all.
    ButtonWidget("Low", Vec2(0, 0), Vec2(1280, 720), &lowClicks, low);
    GameObject high = world.CreateObject("HighCanvas");
    high.AddComponent<Canvas>()->sortingOrder = 5;
    ButtonWidget("Over", Vec2(250, 250), Vec2(40, 40), &over, high);

    // Expected clicks per widget. Each row holds a single 1, because a tap that hits the top
    // widget is not passed on to those below.
    const struct {
        Vec2 point;
        int First, Second, Child, Low, Over;
    } cases[] = {
        {{150, 150}, 0, 1, 0, 0, 0}, // overlap of First and Second
        {{50, 150}, 1, 0, 0, 0, 0},  // First only
        {{20, 20}, 0, 0, 1, 0, 0},   // Child over First
        {{260, 260}, 0, 0, 0, 0, 1}, // the higher canvas over Second
        {{900, 600}, 0, 0, 0, 1, 0}, // nothing but the low canvas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tap at " << c.point.x << "," << c.point.y);
        // Counters start from zero for each point, so a row does not depend on the rows before it.
        first = second = child = lowClicks = over = 0;
        Tap(c.point);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(second, c.Second);
        EXPECT_EQ(child, c.Child);
        EXPECT_EQ(lowClicks, c.Low);
        EXPECT_EQ(over, c.Over);
    }
}

TEST_F(UiTest, EnterDownUpClickExitComeInOrder) {
    GameObject w = Widget("W", Vec2(100, 100), Vec2(100, 100));
    Record(w);
    Move(Vec2(10, 10));
    EXPECT_TRUE(Take().empty());
    Move(Vec2(150, 150));
    EXPECT_EQ(Take(), (Events{"W:Enter"}));
    Move(Vec2(160, 150)); // still inside: nothing new
    EXPECT_TRUE(Take().empty());
    Down(Vec2(150, 150));
    // Selection changes before the press is delivered, so a receiver is already selected when its
    // down event arrives.
    EXPECT_EQ(Take(), (Events{"W:Select", "W:Down"}));
    Up(Vec2(150, 150));
    EXPECT_EQ(Take(), (Events{"W:Up", "W:Click"}));
    Move(Vec2(10, 10));
    EXPECT_EQ(Take(), (Events{"W:Exit"}));
}

TEST_F(UiTest, ATapStraightOntoAWidgetEntersBeforeItPresses) {
    GameObject w = Widget("W", Vec2(100, 100), Vec2(100, 100));
    Record(w);
    Tap(Vec2(120, 120));
    EXPECT_EQ(Take(), (Events{"W:Enter", "W:Select", "W:Down", "W:Up", "W:Click"}));
    // Press and release within one frame still make a whole click.
    Input::Feed({InputEvent::Kind::PointerDown, Vec2(120, 120), {}});
    Input::Feed({InputEvent::Kind::PointerUp, Vec2(120, 120), {}});
    Frame();
    // W is still hovered and selected from the tap before, so neither Enter nor Select is sent
    // again.
    EXPECT_EQ(Take(), (Events{"W:Down", "W:Up", "W:Click"}));
}

TEST_F(UiTest, AClickNeedsPressAndReleaseOnTheSameObject) {
    GameObject a = Widget("A", Vec2(0, 0), Vec2(100, 100));
    GameObject b = Widget("B", Vec2(200, 0), Vec2(100, 100));
    Record(a);
    Record(b);
    Down(Vec2(50, 50));
    Move(Vec2(250, 50));
    Up(Vec2(250, 50));
    // Up goes to the object that took the press; no click anywhere.
    EXPECT_EQ(Take(), (Events{"A:Enter", "A:Select", "A:Down", "A:Exit", "B:Enter", "A:Up"}));
    Down(Vec2(500, 500)); // a press on nothing deselects
    Move(Vec2(250, 50));
    Up(Vec2(250, 50));
    // A was still selected, although its press ended over B, so the press on empty space deselects
    // it. That press had no receiver, so the release over B brings neither an up nor a click.
    EXPECT_EQ(Take(), (Events{"B:Exit", "A:Deselect", "B:Enter"}));
}

TEST_F(UiTest, EventsGoToTheNearestReceiverUpTheHierarchy) {
    // Panel (receiver) > Frame (no receiver) > Label (image only): a press on the label reaches
    // the panel; a receiver above the panel gets nothing.
    GameObject outer = Widget("Outer", Vec2(0, 0), Vec2(1280, 720));
    GameObject panel = Widget("Panel", Vec2(0, 0), Vec2(400, 400), outer);
    GameObject frame = Widget("Frame", Vec2(0, 0), Vec2(300, 300), panel);
    GameObject label = Widget("Label", Vec2(10, 10), Vec2(100, 40), frame);
    Record(outer);
    Record(panel);
    // The point lies inside Label, Frame, Panel and Outer at once, and Label is the one hit.
    Tap(Vec2(20, 20));
    // Enter goes to each receiver on the way up, nearest first, so Outer gets one too. Select,
    // Down, Up and Click stop at Panel.
    EXPECT_EQ(Take(), (Events{"Panel:Enter", "Outer:Enter", "Panel:Select", "Panel:Down", "Panel:Up",
                              "Panel:Click"}));
    // Two receivers on one object both get the event.
    Record(label);
    // With recorders of its own, Label becomes the nearest receiver and takes the press that went
    // to Panel before.
    Record(label);
    // This point is outside Panel but still inside Outer. The exit it causes is dropped by the
    // Take that follows.
    Move(Vec2(900, 600));
    Take();
    Down(Vec2(20, 20));
    // Outer is missing because the pointer never left it. Panel was selected by the earlier tap,
    // so it is deselected before Label is selected.
    EXPECT_EQ(Take(), (Events{"Label:Enter", "Label:Enter", "Panel:Enter", "Panel:Deselect", "Label:Select",
                              "Label:Select", "Label:Down", "Label:Down"}));
}

TEST_F(UiTest, HoveringNestedWidgetsEntersAndExitsOnlyWhatChanges) {
    GameObject parent = Widget("Parent", Vec2(0, 0), Vec2(400, 400));
    GameObject child = Widget("Child", Vec2(100, 100), Vec2(100, 100), parent);
    Record(parent);
    Record(child);
    Move(Vec2(50, 50));
    EXPECT_EQ(Take(), (Events{"Parent:Enter"}));
    // The child lies below the parent in the hierarchy, so hovering it still counts as hovering
    // the parent and no Parent:Exit is sent.
    Move(Vec2(150, 150));
    EXPECT_EQ(Take(), (Events{"Child:Enter"}));
    Move(Vec2(50, 50));
    EXPECT_EQ(Take(), (Events{"Child:Exit"}));
    Move(Vec2(150, 150));
    Take();
    Move(Vec2(900, 600)); // leaves both: deepest first
    EXPECT_EQ(Take(), (Events{"Child:Exit", "Parent:Exit"}));
}

TEST_F(UiTest, InactiveOrNonTargetWidgetsAreNotHit) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture and are handed the objects
        // they change.
        void (*hide)(GameObject top, GameObject holder);
    };
    const Case cases[] = {
        {"object inactive", [](GameObject top, GameObject) { top.SetActive(false); }},
        {"parent inactive", [](GameObject, GameObject holder) { holder.SetActive(false); }},
        {"image disabled", [](GameObject top, GameObject) { top.GetComponent<Image>()->SetEnabled(false); }},
        {"not a raycast target",
         [](GameObject top, GameObject) { top.GetComponent<Image>()->raycastTarget = false; }},
        {"canvas disabled",
         [](GameObject, GameObject holder) {
             // The holder's parent is the UpperCanvas object made in the loop.
             holder.transform().parent().gameObject().GetComponent<Canvas>()->SetEnabled(false);
         }},
    };
    int below = 0;
    ButtonWidget("Below", Vec2(0, 0), Vec2(300, 300), &below);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its widgets for good, so every pass builds a new canvas.
        GameObject upper = world.CreateObject("UpperCanvas");
        upper.AddComponent<Canvas>()->sortingOrder = 1;
        GameObject holder = Widget("Holder", Vec2(0, 0), Vec2(300, 300), upper);
        // The holder has the same rectangle as the button. Were it a target, it would block the
        // tap in the cases that hide just the button or its image.
        holder.GetComponent<Image>()->raycastTarget = false;
        int top = 0;
        GameObject topButton = ButtonWidget("Top", Vec2(0, 0), Vec2(300, 300), &top, holder);
        Tap(Vec2(100, 100));
        // Shows that the top button does take the tap before it is hidden; otherwise the second
        // tap would prove nothing.
        ASSERT_EQ(top, 1) << "visible on top first";
        below = 0;
        c.hide(topButton, holder);
        Tap(Vec2(100, 100));
        EXPECT_EQ(top, 1);
        EXPECT_EQ(below, 1);
        // The old canvas has to be gone before the next case, or its widgets could still lie over
        // the new ones.
        Destroy(upper);
        Frame();
    }
}

TEST_F(UiTest, ThePressOfThisFrameIsReportedAsTakenByTheUi) {
    int clicks = 0;
    ButtonWidget("B", Vec2(0, 0), Vec2(100, 100), &clicks);
    GameObject decor = Widget("Decor", Vec2(500, 500), Vec2(100, 100)); // no receiver: still blocks
    (void)decor;
    Down(Vec2(50, 50));
    EXPECT_TRUE(EventSystem::IsPointerDownConsumed());
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    Up(Vec2(50, 50));
    EXPECT_FALSE(EventSystem::IsPointerDownConsumed()) << "only in the frame of the press";
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    // No receiver gets this press, yet the image under it is enough to count it as taken by the
    // UI.
    Down(Vec2(550, 550));
    EXPECT_TRUE(EventSystem::IsPointerDownConsumed());
    Up(Vec2(550, 550));
    // Nothing lies at this point, so the press is left for the game.
    Down(Vec2(900, 100));
    EXPECT_FALSE(EventSystem::IsPointerDownConsumed());
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

// A receiver that hides its own panel when pressed, the way a start panel does.
class HideOnDown : public EventReceiver {
    ENGINE_COMPONENT(HideOnDown)
public:
    int downs = 0;
    void OnPointerDown(PointerEventData&) override {
        ++downs;
        // The object goes inactive in the middle of the event's delivery, so its other receivers
        // must not get the rest.
        gameObject().SetActive(false);
    }
};

TEST_F(UiTest, AReceiverThatHidesItselfOnPressGetsNoMoreEventsAndUncoversWhatIsBelow) {
    int below = 0;
    ButtonWidget("Below", Vec2(0, 0), Vec2(1280, 720), &below);
    GameObject panel = Widget("Panel", Vec2(0, 0), Vec2(1280, 720));
    // Added before the recorder, so it gets the press first. In the other order the recorder would
    // log the down before the panel was hidden.
    auto* hider = panel.AddComponent<HideOnDown>();
    Record(panel);
    Tap(Vec2(640, 360));
    EXPECT_EQ(hider->downs, 1);
    EXPECT_EQ(Take(), (Events{"Panel:Enter", "Panel:Select"})) << "its recorder sees no down after the hide";
    EXPECT_EQ(below, 0) << "the release does not click what the hidden panel covered";
    // The panel is inactive by now, so a whole new tap reaches the button underneath.
    Tap(Vec2(640, 360));
    EXPECT_EQ(below, 1);
    EXPECT_EQ(hider->downs, 1);
}

TEST_F(UiTest, TheSelectedObjectGetsUpdateSelectedEveryFrameUntilItGoes) {
    GameObject w = Widget("W", Vec2(0, 0), Vec2(100, 100));
    Record(w)->recordUpdateSelected = true;
    Tap(Vec2(50, 50));
    // Tap spans two frames, one for the press and one for the release, and this adds a third. The
    // update comes once in each of the last two, ahead of the release in the second.
    Frame();
    // The frame of the select sends none yet; each later frame sends one.
    EXPECT_EQ(Take(), (Events{"W:Enter", "W:Select", "W:Down", "W:UpdateSelected", "W:Up", "W:Click",
                              "W:UpdateSelected"}));
    EXPECT_EQ(es().currentSelectedGameObject(), w);
    Destroy(w);
    // The object is freed at the end of this frame; the next one runs with the selected object
    // already gone.
    Frame();
    Frame();
    EXPECT_FALSE(es().currentSelectedGameObject());
}

TEST_F(UiTest, AnchoredRectanglesFollowAResize) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect at1280x720, at1920x1080;
    };
    // The size is the span between the anchors plus sizeDelta, and the pivot says which point of
    // the rectangle sits at the anchored position. For the stretched case at 1280x720 the width is
    // 1280 - 20 = 1260, centred, so x runs from 10 to 1270. For the top-right case the pivot is at
    // (1280 - 10, 720 - 20) = (1270, 700) and the 100x50 size extends left and down from there.
    const Case cases[] = {
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {100, 50},
         {{1170, 650}, {1270, 700}},
         {{1810, 1010}, {1910, 1060}}},
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {{540, 310}, {740, 410}},
         {{860, 490}, {1060, 590}}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {{10, 20}, {1270, 700}},
         {{10, 20}, {1910, 1060}}},
        {"bottom strip",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 5},
         {0, 60},
         {{0, 5}, {1280, 65}},
         {{0, 5}, {1920, 65}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before left the screen at 1920x1080.
        Input::SetScreenSize(Vec2(1280, 720));
        GameObject w = world.CreateObject(c.name, root.transform());
        auto* rt = w.AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        EXPECT_EQ(ScreenRect(w.transform()), c.at1280x720);
        Input::SetScreenSize(Vec2(1920, 1080));
        // No frame runs after the resize, so the rectangle has to follow the current screen size
        // by itself.
        EXPECT_EQ(ScreenRect(w.transform()), c.at1920x1080);
        // Hits follow the new layout.
        int clicks = 0;
        w.AddComponent<Image>();
        w.AddComponent<Button>()->onClick.AddListener(w, [&clicks] { ++clicks; });
        Tap(c.at1920x1080.center());
        EXPECT_EQ(clicks, 1);
        // Removed so that it cannot take the tap meant for the next case's widget.
        Destroy(w);
        Frame();
    }
}

TEST_F(UiTest, ChildrenAreLaidOutInsideTheirParentsRectangle) {
    GameObject panel = world.CreateObject("Panel", root.transform());
    auto* prt = panel.AddComponent<RectTransform>();
    prt->anchorMin = Vec2(0.5f, 0.0f);
    prt->anchorMax = Vec2(1.0f, 1.0f);
    prt->sizeDelta = Vec2(0.0f);                                       // the right half of the screen
    GameObject plain = world.CreateObject("Plain", panel.transform()); // no RectTransform: fills
    GameObject button = world.CreateObject("Button", plain.transform());
    auto* brt = button.AddComponent<RectTransform>();
    brt->anchorMin = brt->anchorMax = Vec2(0.0f, 1.0f);
    brt->pivot = Vec2(0.0f, 1.0f);
    brt->anchoredPosition = Vec2(20, -20);
    brt->sizeDelta = Vec2(100, 50);
    EXPECT_EQ(ScreenRect(plain.transform()), (Rect{{640, 0}, {1280, 720}}));
    // Plain's top-left corner is (640, 720). Moving by (20, -20) puts the pivot at (660, 700), and
    // the 100x50 size extends right and down from it.
    EXPECT_EQ(ScreenRect(button.transform()), (Rect{{660, 650}, {760, 700}}));
}

// Needs no world or canvas, since RectIn is given the parent rectangle. The pivot is off centre,
// so a setter that changed the size without correcting the position would move the opposite corner
// as well.
TEST(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther) {
    RectTransform rt;
    rt.Stretch();
    rt.pivot = Vec2(0.25f, 0.75f);
    rt.SetOffsetMin(Vec2(10, 20));
    rt.SetOffsetMax(Vec2(-30, -40));
    EXPECT_EQ(rt.offsetMin(), Vec2(10, 20));
    EXPECT_EQ(rt.offsetMax(), Vec2(-30, -40));
    // The offsets are added to the parent's corners: (0 + 10, 0 + 20) and (400 - 30, 300 - 40).
    EXPECT_EQ(rt.RectIn(Rect{{0, 0}, {400, 300}}), (Rect{{10, 20}, {370, 260}}));
}

} // namespace

/*
 * Exercises UIEvent callbacks and the Button widget built on them. The UIEvent tests bind
 * listeners and call Invoke directly, then read counters to see who ran. The button tests send
 * pointer input through the fixture's Tap, Move, Down and Up and check click counts or the image's
 * tint. The counters are locals captured by reference, so they must outlive the last invoke or tap
 * that can reach them. Screen points are in pixels with y growing upwards.
 */
#include "engine/resources/Resources.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using namespace ui_test;
using testing_support::LogCapture;
using testing_support::TempAssets;

namespace {

// A component with operations to bind, counting its calls.
class Counter : public Component {
    ENGINE_COMPONENT(Counter)
public:
    int a = 0, b = 0, sum = 0;
    void A() { ++a; }
    void B() { ++b; }
    // Takes the argument of a UIEvent<int>; sum stays 0 as long as no call with a non-zero number
    // gets through.
    void Add(int n) { sum += n; }
};

// Covers three kinds of binding: a component's member, a lambda tied to an object, and a lambda
// with no owner. The first two must end with their owner, while the third has nothing to outlive
// and keeps running, so free reaches 2 as objectBound stays at 1.
TEST_F(UiTest, CallbacksOfDestroyedOwnersAreSkippedAndDropped) {
    GameObject owner = world.CreateObject("Owner");
    auto* counter = owner.AddComponent<Counter>();
    GameObject other = world.CreateObject("Other");
    int objectBound = 0, free = 0;
    UIEvent<> ev;
    ev.AddListener(counter, &Counter::A);
    ev.AddListener(other, [&objectBound] { ++objectBound; });
    ev.AddListener([&free] { ++free; });
    ev.Invoke();
    EXPECT_EQ(counter->a, 1);
    EXPECT_EQ(objectBound, 1);
    EXPECT_EQ(ev.GetListenerCount(), 3);

    // counter is freed along with its object, so from here on the checks read just the locals and
    // the event.
    Destroy(owner);
    Destroy(other);
    Frame();     // the objects are freed at the end of the frame
    ev.Invoke(); // under AddressSanitizer this proves no call reaches freed memory
    EXPECT_EQ(objectBound, 1);
    EXPECT_EQ(free, 2);
    // Falling from 3 to 1 shows that dead listeners leave the list and are not merely passed over.
    EXPECT_EQ(ev.GetListenerCount(), 1);
}

TEST_F(UiTest, AMemberCallbackIsKnownByItsObjectAndMember) {
    auto* x = world.CreateObject("X").AddComponent<Counter>();
    auto* y = world.CreateObject("Y").AddComponent<Counter>();
    UIEvent<> ev;
    ev.AddListener(x, &Counter::A);
    ev.AddListener(x, &Counter::A); // the usual event semantics: twice added, twice run
    ev.AddListener(x, &Counter::B);
    ev.AddListener(y, &Counter::A);
    EXPECT_TRUE(ev.HasListener(x, &Counter::A));
    ev.Invoke();
    EXPECT_EQ(x->a, 2);
    // One removal clears both bindings of x to A: x->a stays at 2 after the next invoke, while
    // x->b and y->a go from 1 to 2.
    ev.RemoveListener(x, &Counter::A);
    EXPECT_FALSE(ev.HasListener(x, &Counter::A));
    EXPECT_TRUE(ev.HasListener(x, &Counter::B)) << "another member of the same object stays";
    EXPECT_TRUE(ev.HasListener(y, &Counter::A)) << "the same member of another object stays";
    ev.Invoke();
    EXPECT_EQ(x->a, 2);
    EXPECT_EQ(x->b, 2);
    EXPECT_EQ(y->a, 2);

    // Rebinding on every opening (remove, then add) leaves exactly one binding.
    UIEvent<> click;
    for (int i = 0; i < 3; ++i) {
        // Nothing is bound on the first pass, so removing an absent listener has to be harmless.
        click.RemoveListener(x, &Counter::A);
        click.AddListener(x, &Counter::A);
    }
    // The counter still holds 2 from the other event above, so it is reset before click is
    // checked.
    x->a = 0;
    click.Invoke();
    EXPECT_EQ(x->a, 1);
}

// Changes made while Invoke is running follow two rules: a removal counts at once, even for a
// listener whose turn is still to come, and an addition waits for the next invoke.
TEST_F(UiTest, ListenersAddedOrRemovedDuringAnInvokeTakeEffectSafely) {
    UIEvent<int> ev;
    std::vector<std::string> calls;
    auto* c = world.CreateObject("C").AddComponent<Counter>();
    ev.AddListener([&](int n) {
        calls.push_back("first " + std::to_string(n));
        ev.RemoveListener(c, &Counter::Add); // the next one: must not run now
        // This inner lambda is run after the outer one has returned, so it may refer to the test's
        // locals but not to the outer parameter n.
        ev.AddListener([&](int m) { calls.push_back("added " + std::to_string(m)); });
    });
    ev.AddListener(c, &Counter::Add);
    ev.AddListener([&](int n) { calls.push_back("last " + std::to_string(n)); });
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "last 1"}));
    EXPECT_EQ(c->sum, 0);
    calls.clear();
    ev.Invoke(5); // the one added last time runs now; the one added now waits
    // A new listener joins at the end, so "added 5" follows "last 5". The outer listener has now
    // added a second copy, which is why the list is emptied before the next check.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 5", "last 5", "added 5"}));
    calls.clear();
    ev.RemoveAllListeners();
    ev.Invoke(2);
    EXPECT_TRUE(calls.empty());

    // RemoveAllListeners from inside a listener stops the rest of that invoke.
    int after = 0;
    // This listener removes itself as well while it runs, and the one behind it must be passed
    // over in the same invoke.
    ev.AddListener([&](int) { ev.RemoveAllListeners(); });
    ev.AddListener([&](int) { ++after; });
    ev.Invoke(3);
    EXPECT_EQ(after, 0);
}

// The same point is tapped three times, so just the button's state decides the result. The count
// ends at 1, not 3: taps made while the button was off are not delivered later.
TEST_F(UiTest, AButtonClicksOnlyWhileInteractableAndEnabled) {
    int clicks = 0;
    GameObject go = ButtonWidget("B", Vec2(0, 0), Vec2(100, 100), &clicks);
    auto* button = go.GetComponent<Button>();
    button->SetInteractable(false);
    Tap(Vec2(50, 50));
    EXPECT_EQ(clicks, 0);
    // The tint is read before the button is made interactable again, while the disabled colour
    // still applies.
    EXPECT_EQ(go.GetComponent<Image>()->tint, button->disabledColor);
    button->SetInteractable(true);
    button->SetEnabled(false);
    Tap(Vec2(50, 50));
    EXPECT_EQ(clicks, 0);
    button->SetEnabled(true);
    Tap(Vec2(50, 50));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, AButtonTintsItsImageAsThePointerHoversAndPresses) {
    int clicks = 0;
    GameObject go = ButtonWidget("B", Vec2(0, 0), Vec2(100, 100), &clicks);
    const auto* button = go.GetComponent<Button>();
    const auto* image = go.GetComponent<Image>();
    Move(Vec2(50, 50));
    EXPECT_EQ(image->tint, button->highlightedColor);
    Down(Vec2(50, 50));
    EXPECT_EQ(image->tint, button->pressedColor);
    // The pointer still rests on the button after the release, so the tint returns to highlighted
    // rather than normal.
    Up(Vec2(50, 50));
    EXPECT_EQ(image->tint, button->highlightedColor);
    Move(Vec2(500, 500));
    EXPECT_EQ(image->tint, button->normalColor);
}

TEST_F(UiTest, ACloneOfAButtonKeepsItsSettingsButNotTheOriginalsListeners) {
    int clicks = 0;
    GameObject go = ButtonWidget("B", Vec2(0, 0), Vec2(100, 100), &clicks);
    auto* original = go.GetComponent<Button>();
    original->pressedColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
    // Giving the clone the original's parent makes the two siblings with the same rectangle, which
    // the tap below relies on.
    const Transform parent = root.transform();
    GameObject copy = Instantiate(go, &parent);
    auto* cloned = copy.GetComponent<Button>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->pressedColor, original->pressedColor);
    EXPECT_EQ(cloned->onClick.GetListenerCount(), 0);
    // Had the reference been copied as it was, the clone would tint the original's image.
    EXPECT_EQ(cloned->targetGraphic.Get(), copy.GetComponent<Image>()) << "remapped to the clone's image";
    // The clone is the later sibling: a tap reaches it, not the original.
    int cloneClicks = 0;
    cloned->onClick.AddListener(copy, [&cloneClicks] { ++cloneClicks; });
    Tap(Vec2(50, 50));
    EXPECT_EQ(cloneClicks, 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, WidgetsLoadFromAPrefabWithTheirFields) {
    TempAssets assets;
    assets.Write("Prefabs/UI/Panel.prefab.json", R"({
        "name": "Panel",
        "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                        "sizeDelta": [0, 0]}}],
        "children": [
            {"name": "ButtonNext",
             "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0],
                 "pivot": [1, 0], "anchoredPosition": [-20, 20], "sizeDelta": [160, 60]}},
                {"type": "Image", "fields": {"color": [0.2, 0.6, 0.2, 1], "texture": "Emoticon/1"}},
                {"type": "Button", "fields": {"targetGraphic": "ButtonNext"}}],
             "children": [
                {"name": "Label", "components": [
                    {"type": "Text", "fields": {"text": "Next ▶", "fontSize": 30,
                     "alignment": "MiddleCenter", "raycastTarget": false}}]}]}
        ]
    })");
    LogCapture log;
    // The resource path leaves out the .prefab.json ending of the file written above.
    GameObject prefab = Resources::LoadTemplate("Prefabs/UI/Panel");
    ASSERT_TRUE(prefab) << (log.lines().empty() ? "" : log.lines().front().text);
    const Transform parent = root.transform();
    GameObject panel = Instantiate(prefab, &parent);
    GameObject next = panel.transform().Find("ButtonNext").gameObject();
    ASSERT_TRUE(next);
    // The panel fills 1280x720, so the button's anchor is at (1280, 0) and its pivot at (1260,
    // 20). With pivot (1, 0) the 160x60 size extends left and up, giving x 1100 to 1260 and y 20
    // to 80.
    EXPECT_EQ(ScreenRect(next.transform()), (Rect{{1100, 20}, {1260, 80}}));
    EXPECT_EQ(next.GetComponent<Image>()->texture, "Emoticon/1");
    // The prefab names the target by its object, "ButtonNext", and loading turns that into the
    // Image on the new instance.
    EXPECT_EQ(next.GetComponent<Button>()->targetGraphic.Get(), next.GetComponent<Image>());
    const Text* label = next.transform().Find("Label").gameObject().GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Next ▶");
    EXPECT_EQ(label->fontSize, 30);
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    // The label does not take hits, so a tap on it reaches the button.
    int clicks = 0;
    next.GetComponent<Button>()->onClick.AddListener(next, [&clicks] { ++clicks; });
    // This is the button's centre, where the centred label lies on top of it.
    Tap(Vec2(1180, 50));
    EXPECT_EQ(clicks, 1);
}

} // namespace

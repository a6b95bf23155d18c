/*
 * Exercises subscribing, sending and unsubscribing by message name through the static calls of
 * MsgDispatcher. The receivers write their names into one vector reached through a global pointer,
 * so a test compares whole call sequences in order, not just counts. The fixture points that
 * global at its own vector for the length of one test and captures the log, whose silence is often
 * part of the expectation. Two sorts of receiver take part: plain objects whose lifetime the test
 * controls, and scene components that subscribe when enabled and unsubscribe when disabled.
 */
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"

#include "game/core/Enums.h"
#include "tests/game/core/CoreFixture.h"
#include "tests/support/LogCapture.h"

#include "engine/object/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using Msg::MsgCallback;
using Msg::MsgDispatcher;
using Msg::MsgParams;
using testing_support::LogCapture;

namespace {

constexpr const char* kName = "TestMsg";

// Null outside a running test. The handlers use it unchecked, so no message may reach them before
// SetUp or after TearDown.
std::vector<std::string>* g_calls = nullptr;

// A receiver that is not a scene component.
class Listener : public Msg::IMsgReceiver {
public:
    explicit Listener(std::string n) : name(std::move(n)) {}
    // The name is recorded before the hook runs, so a hook that throws or unsubscribes still
    // leaves its receiver in the list of calls.
    void OnMsg(MsgParams& params) {
        g_calls->push_back(name);
        if (hook) {
            hook(params);
        }
    }
    // A second operation on the same object, needed to show that callbacks differ by operation and
    // not only by object.
    void Other(MsgParams&) { g_calls->push_back(name + ".Other"); }
    // Builds a new callback on each call. Unsubscribing with a second result works because the
    // dispatcher matches callbacks by equality.
    MsgCallback Callback() { return MsgCallback(this, &Listener::OnMsg); }
    std::string name;
    std::function<void(MsgParams&)> hook;
};

// A receiver on a scene object, subscribed while enabled (as the weapon is).
class ReceiverComponent : public engine::Component, public Msg::IMsgReceiver {
    ENGINE_COMPONENT(ReceiverComponent)
public:
    // Reads the object's name at the time of the call, so renaming the object after it has
    // subscribed changes what is recorded.
    void OnMsg(MsgParams&) { g_calls->push_back(gameObject().name()); }

protected:
    void OnEnable() override {
        MsgDispatcher::RegisterLogicMsg(this, kName, MsgCallback(this, &ReceiverComponent::OnMsg));
    }
    void OnDisable() override {
        // The callback is built afresh rather than stored; it equals the one from OnEnable, and
        // that is enough to find the subscription.
        MsgDispatcher::UnRegisterLogicMsg(this, kName, MsgCallback(this, &ReceiverComponent::OnMsg));
    }
};

void FreeHandler(MsgParams&) {
    g_calls->push_back("free");
}

class MsgDispatcherTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // Cleared before the base class tears down, while the vector itself lives until the
        // fixture is destroyed.
        g_calls = nullptr;
        CoreTest::TearDown();
    }
    // Forgets earlier calls first, so each result covers one send only, and returns a copy that
    // the next send cannot change.
    std::vector<std::string> Send(std::string_view name = kName) {
        calls.clear();
        MsgDispatcher::SendLogicMsg(nullptr, name, MsgParams{});
        return calls;
    }
    using Calls = std::vector<std::string>;
    std::vector<std::string> calls;
    LogCapture log;
};

TEST_F(MsgDispatcherTest, TheLastSubscribedIsCalledFirst) {
    Listener a("A"), b("B"), c("C");
    MsgDispatcher::RegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::RegisterLogicMsg(&b, kName, b.Callback());
    MsgDispatcher::RegisterLogicMsg(&c, kName, c.Callback());
    EXPECT_EQ(Send(), (Calls{"C", "B", "A"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MsgDispatcherTest, TheSameReceiverWithAnEqualCallbackIsSubscribedOnce) {
    Listener a("A"), b("B");
    MsgDispatcher::RegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::RegisterLogicMsg(&a, kName, MsgCallback(&a, &Listener::OnMsg)); // a fresh, equal callback
    // The dispatcher joins its words and the message name without spaces, so the text must be
    // matched exactly as it is spelled here.
    EXPECT_EQ(log.Count("RegisterMsgTestMsgallready Register"), 1);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Info), 1);
    EXPECT_EQ(MsgDispatcher::HandlerCount(kName), 1u);
    // Another receiver with the same callback, or the same receiver with another operation: new handlers.
    MsgDispatcher::RegisterLogicMsg(&b, kName, a.Callback());
    MsgDispatcher::RegisterLogicMsg(&a, kName, MsgCallback(&a, &Listener::Other));
    EXPECT_EQ(MsgDispatcher::HandlerCount(kName), 3u);
    // Newest first: a's other operation, then b's subscription, then a's own. The middle one
    // records "A" because it was subscribed for b with a's callback; the callback decides what
    // runs, not the receiver passed beside it.
    EXPECT_EQ(Send(), (Calls{"A.Other", "A", "A"}));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(MsgDispatcherTest, MissingNamesAndCallbacksLogTheirLinesAndChangeNothing) {
    Listener a("A");
    MsgDispatcher::RegisterLogicMsg(&a, "", a.Callback());
    MsgDispatcher::RegisterLogicMsg(&a, kName, MsgCallback());
    // A callback bound to a null object counts as no callback and gives the same line as a
    // default-constructed one.
    MsgDispatcher::RegisterLogicMsg(&a, kName,
                                    MsgCallback(static_cast<Listener*>(nullptr), &Listener::OnMsg));
    // A refused subscription does not create the name, which is why the send below reports it as
    // unregistered.
    EXPECT_FALSE(MsgDispatcher::HasEntry(kName));
    EXPECT_TRUE(Send().empty());
    EXPECT_TRUE(Send("").empty());
    // The lines follow the order of the calls above: three refused subscriptions, then two sends,
    // one to a name nobody registered and one to an empty name.
    const std::vector<std::string> expected = {
        "RegisterMsg:is null or empty",
        "RegisterMsg:TestMsg callback is Null",
        "RegisterMsg:TestMsg callback is Null",
        "TestMsg:SendMsg is UnRegister",
        ":SendMsg is Null or Empty",
    };
    ASSERT_EQ(log.lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log.lines()[i].text, expected[i]);
        EXPECT_EQ(log.lines()[i].level, engine::LogLevel::Info);
    }
}

TEST_F(MsgDispatcherTest, UnsubscribingEmptiesTheListButKeepsTheNameUntilAllAreRemoved) {
    Listener a("A");
    MsgDispatcher::RegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::UnRegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::UnRegisterLogicMsg(&a, kName, a.Callback()); // not subscribed: silent
    MsgDispatcher::UnRegisterLogicMsg(&a, "Unknown", a.Callback());
    // The name still exists with an empty list, so this send is silent. After
    // UnRegisterAllLogicMsg the name itself is gone, and the same send logs its line.
    EXPECT_TRUE(Send().empty());
    EXPECT_TRUE(log.lines().empty());
    MsgDispatcher::UnRegisterAllLogicMsg(&a, kName);
    EXPECT_TRUE(Send().empty());
    EXPECT_EQ(log.Count("TestMsg:SendMsg is UnRegister"), 1);
}

TEST_F(MsgDispatcherTest, UnsubscribingRemovesOnlyTheFirstEqualCallbackWhoeverSubscribedIt) {
    Listener owner("Owner"), r1("R1"), r2("R2"), other("Other");
    MsgDispatcher::RegisterLogicMsg(&r1, kName, owner.Callback());
    MsgDispatcher::RegisterLogicMsg(&other, kName, other.Callback());
    MsgDispatcher::RegisterLogicMsg(&r2, kName, owner.Callback());
    // `self` plays no part in the matching: the first in list order (R1's) goes.
    MsgDispatcher::UnRegisterLogicMsg(&other, kName, owner.Callback());
    // The list was R1's Owner, Other, R2's Owner. Removing the first leaves Other, Owner, which is
    // called backwards as Owner, Other. Had R2's gone instead, the result would be Other, Owner.
    EXPECT_EQ(Send(), (Calls{"Owner", "Other"}));
    MsgDispatcher::UnRegisterLogicMsg(nullptr, kName, owner.Callback());
    EXPECT_EQ(Send(), (Calls{"Other"}));
}

TEST_F(MsgDispatcherTest, HandlersWithAnEmptyOrDeadReceiverOrOwnerAreNeverCalledAndAreRemoved) {
    Listener alive("Alive");
    auto gone = std::make_unique<Listener>("GoneReceiver");
    auto goneOwner = std::make_unique<Listener>("GoneOwner");
    MsgDispatcher::RegisterLogicMsg(&alive, kName, alive.Callback());
    MsgDispatcher::RegisterLogicMsg(nullptr, kName, alive.Callback());     // empty receiver
    MsgDispatcher::RegisterLogicMsg(gone.get(), kName, alive.Callback());  // receiver that goes away
    MsgDispatcher::RegisterLogicMsg(&alive, kName, goneOwner->Callback()); // callback owner that goes away
    auto* component = world.CreateObject("Component").AddComponent<ReceiverComponent>();
    // Subscribing with a null receiver is accepted and counted; such a handler is passed over only
    // when a message is sent.
    ASSERT_EQ(MsgDispatcher::HandlerCount(kName), 5u);
    gone.reset();
    goneOwner.reset();
    engine::Destroy(component->gameObject());
    // The frame lets the destruction of the component's object complete before the message goes
    // out.
    Frames(1);
    // Under AddressSanitizer a call into any freed receiver would fail the run.
    EXPECT_EQ(Send(), (Calls{"Alive"}));
    // Nobody unsubscribed the entries with the null receiver, the freed receiver and the freed
    // callback owner, yet they have left the list by the time the send returns.
    EXPECT_EQ(MsgDispatcher::HandlerCount(kName), 1u);
    EXPECT_EQ(Send(), (Calls{"Alive"}));
}

TEST_F(MsgDispatcherTest, ACallbackMayRemoveItselfAndTheOthersAreStillCalled) {
    Listener a("A"), b("B"), c("C");
    // This runs while the send is still going through the handlers. B sits between C and A in
    // calling order, so A would be missed if the removal upset the walk.
    b.hook = [&b](MsgParams&) { MsgDispatcher::UnRegisterLogicMsg(&b, kName, b.Callback()); };
    MsgDispatcher::RegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::RegisterLogicMsg(&b, kName, b.Callback());
    MsgDispatcher::RegisterLogicMsg(&c, kName, c.Callback());
    EXPECT_EQ(Send(), (Calls{"C", "B", "A"}));
    EXPECT_EQ(Send(), (Calls{"C", "A"}));
}

TEST_F(MsgDispatcherTest, ASubscriptionMadeDuringASendWaitsForTheNextSend) {
    Listener a("A"), b("B"), late("Late");
    bool subscribed = false;
    b.hook = [&](MsgParams&) {
        // Without the flag the second send would subscribe Late again, which is a duplicate and
        // would only add a log line.
        if (!subscribed) {
            subscribed = true;
            MsgDispatcher::RegisterLogicMsg(&late, kName, late.Callback());
        }
    };
    MsgDispatcher::RegisterLogicMsg(&a, kName, a.Callback());
    MsgDispatcher::RegisterLogicMsg(&b, kName, b.Callback());
    EXPECT_EQ(Send(), (Calls{"B", "A"}));
    EXPECT_EQ(Send(), (Calls{"Late", "B", "A"}));
}

TEST_F(MsgDispatcherTest, EveryCallbackSeesTheSameValueListAndAThrowEndsTheSend) {
    Listener first("First"), second("Second"), thrower("Thrower"), never("Never");
    std::vector<ColorEeum> seen;
    // The list is passed by reference, so what one callback appends is seen by those called after
    // it and by the sender.
    first.hook = [](MsgParams& p) { p.push_back(std::string("added")); };
    second.hook = [&seen](MsgParams& p) {
        // Falling back to Red makes a failed read visible, since the value sent is Pink.
        seen.push_back(Msg::ParamAs<ColorEeum>(p, 0).value_or(ColorEeum::Red));
        EXPECT_EQ(p.size(), 2u);
        EXPECT_FALSE(Msg::ParamAs<ColorEeum>(p, 1)); // a string, not a colour
        EXPECT_FALSE(Msg::ParamAs<ColorEeum>(p, 5));
    };
    // Second is subscribed before First so that it is called after it and finds two values in the
    // list.
    MsgDispatcher::RegisterLogicMsg(&second, kName, second.Callback());
    MsgDispatcher::RegisterLogicMsg(&first, kName, first.Callback());
    MsgParams params{ColorEeum::Pink};
    MsgDispatcher::SendLogicMsg(nullptr, kName, params);
    EXPECT_EQ(params.size(), 2u);
    EXPECT_EQ(seen, std::vector<ColorEeum>{ColorEeum::Pink});

    calls.clear();
    thrower.hook = [](MsgParams&) { throw std::runtime_error("broken receiver"); };
    MsgDispatcher::RegisterLogicMsg(&never, "Other", never.Callback());
    MsgDispatcher::RegisterLogicMsg(&thrower, "Other", thrower.Callback());
    // The exception reaches the sender. Never was subscribed first and would have been called
    // next, but the send has already ended.
    EXPECT_THROW(MsgDispatcher::SendLogicMsg(nullptr, "Other", MsgParams{}), std::runtime_error);
    EXPECT_EQ(calls, (Calls{"Thrower"}));
}

TEST_F(MsgDispatcherTest, CallbacksAreEqualForTheSameOperationOnTheSameObject) {
    Listener a("A"), b("B");
    auto* c1 = world.CreateObject("C1").AddComponent<ReceiverComponent>();
    EXPECT_EQ(MsgCallback(&a, &Listener::OnMsg), MsgCallback(&a, &Listener::OnMsg));
    EXPECT_FALSE(MsgCallback(&a, &Listener::OnMsg) == MsgCallback(&a, &Listener::Other));
    EXPECT_FALSE(MsgCallback(&a, &Listener::OnMsg) == MsgCallback(&b, &Listener::OnMsg));
    EXPECT_EQ(MsgCallback(&FreeHandler), MsgCallback(&FreeHandler));
    EXPECT_FALSE(MsgCallback(&FreeHandler) == MsgCallback(&a, &Listener::OnMsg));
    EXPECT_EQ(MsgCallback(c1, &ReceiverComponent::OnMsg), MsgCallback(c1, &ReceiverComponent::OnMsg));
    // A clone is another object: its subscription is its own.
    engine::GameObject clone = engine::Instantiate(c1->gameObject());
    auto* c2 = clone.GetComponent<ReceiverComponent>();
    ASSERT_NE(c2, nullptr);
    EXPECT_FALSE(MsgCallback(c1, &ReceiverComponent::OnMsg) == MsgCallback(c2, &ReceiverComponent::OnMsg));
    // Neither component was subscribed by the test: each did so in its own OnEnable, the clone's
    // during Instantiate.
    EXPECT_EQ(MsgDispatcher::HandlerCount(kName), 2u);
    clone.SetName("C2");
    MsgDispatcher::RegisterLogicMsg(nullptr, kName, MsgCallback(&FreeHandler)); // no receiver: never called
    EXPECT_EQ(Send(), (Calls{"C2", "C1"}));
}

// Switching the component and switching its object must both go through OnDisable and OnEnable in
// pairs. A missed unsubscription would show up as a duplicate line in the log, even though the
// count would stay at 1.
TEST_F(MsgDispatcherTest, AReceiverEnabledDisabledAndEnabledAgainHoldsOneSubscription) {
    auto* r = world.CreateObject("R").AddComponent<ReceiverComponent>();
    r->SetEnabled(false);
    r->SetEnabled(true);
    r->gameObject().SetActive(false);
    r->gameObject().SetActive(true);
    EXPECT_EQ(MsgDispatcher::HandlerCount(kName), 1u);
    EXPECT_EQ(Send(), (Calls{"R"}));
    EXPECT_EQ(log.CountContaining("allready Register"), 0);
}

} // namespace

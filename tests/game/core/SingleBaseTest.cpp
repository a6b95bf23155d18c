/*
 * Checks how objects reached through Mgr::SingleBase are built on first access, shared afterwards
 * and dropped by a registry reset. Small managers count their constructions in file-level
 * counters, and the fixture zeroes those counters before each test so that exact counts can be
 * asserted. The tests cover repeated access, a constructor that throws, one manager building
 * another, and a reset between two accesses.
 */
#include "game/core/SingleBase.h"
#include "tests/support/FreshSingletons.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int g_counterConstructions = 0;

class CountingMgr : public Mgr::SingleBase<CountingMgr> {
public:
    CountingMgr() { ++g_counterConstructions; }
    int value = 0;
};

int g_flakyAttempts = 0;

// Fails its first construction, as a manager whose set-up meets bad data would.
class FlakyMgr : public Mgr::SingleBase<FlakyMgr> {
public:
    FlakyMgr() {
        // The counter rises before the throw, so a failed attempt counts too: attempt 1 throws,
        // attempt 2 succeeds, and the test expects 2.
        if (++g_flakyAttempts == 1) {
            throw std::runtime_error("first construction fails");
        }
    }
};

// Reaches another manager from its construction, as LevelsMgr reaches ResourceMgr.
class OuterMgr : public Mgr::SingleBase<OuterMgr> {
public:
    OuterMgr() : inner(&CountingMgr::Instance()) {}
    CountingMgr* inner;
};

class SingleBaseTest : public testing_support::FreshSingletons<> {
protected:
    void SetUp() override {
        FreshSingletons::SetUp();
        g_counterConstructions = 0;
        g_flakyAttempts = 0;
    }
};

TEST_F(SingleBaseTest, EveryAccessGivesTheSameObjectBuiltOnce) {
    EXPECT_FALSE(CountingMgr::HasInstance());
    CountingMgr& first = CountingMgr::Instance();
    first.value = 7;
    CountingMgr& second = CountingMgr::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.value, 7);
    EXPECT_EQ(g_counterConstructions, 1);
}

TEST_F(SingleBaseTest, AConstructionThatThrowsIsNotStoredAndTheNextAccessRetries) {
    EXPECT_THROW(FlakyMgr::Instance(), std::runtime_error);
    EXPECT_FALSE(FlakyMgr::HasInstance());
    FlakyMgr& made = FlakyMgr::Instance();
    EXPECT_EQ(g_flakyAttempts, 2);
    EXPECT_EQ(&made, &FlakyMgr::Instance());
    EXPECT_EQ(g_flakyAttempts, 2);
}

TEST_F(SingleBaseTest, AManagerBuiltInsideAnotherIsTheSharedOne) {
    OuterMgr& outer = OuterMgr::Instance();
    EXPECT_EQ(outer.inner, &CountingMgr::Instance());
    EXPECT_EQ(g_counterConstructions, 1);
}

TEST_F(SingleBaseTest, TheTestResetGivesAFreshInstance) {
    CountingMgr::Instance().value = 3;
    // The access before the reset builds object one and the access after it builds object two,
    // hence the count of 2 below.
    Mgr::SingletonRegistry::ResetAllForTests();
    EXPECT_FALSE(CountingMgr::HasInstance());
    EXPECT_EQ(CountingMgr::Instance().value, 0);
    EXPECT_EQ(g_counterConstructions, 2);
}

} // namespace

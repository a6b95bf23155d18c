#pragma once
// The game's process-wide state emptied around a test: the managers made on first use and the
// message bus (and, where a test boots the game, the analytics client), so no test sees another's.
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

namespace testing_support {

/// Empties the managers and the message bus; the analytics client too when `analytics`.
void ResetSingletons(bool analytics = false);

/// A fixture base whose managers and message bus are emptied before each test and after it.
template <class Base = ::testing::Test>
class FreshSingletons : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ResetSingletons();
    }
    void TearDown() override {
        ResetSingletons();
        Base::TearDown();
    }
};

/// A fresh World per test with fresh singletons.
class SingletonTest : public FreshSingletons<WorldTest> {};

} // namespace testing_support

#pragma once
// A fresh World per test with the process-wide managers and the message bus emptied before and
// after, so no test sees another's singletons.
#include "game/core/SingleBase.h"

#include "tests/support/WorldFixture.h"

namespace core_test {

class CoreTest : public testing_support::WorldTest {
protected:
    void SetUp() override { Mgr::SingletonRegistry::ResetAllForTests(); }
    void TearDown() override { Mgr::SingletonRegistry::ResetAllForTests(); }
};

} // namespace core_test

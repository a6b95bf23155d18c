/*
 * Passes the reset on to the manager registry and, only when asked, to the analytics client.
 */
#include "tests/support/FreshSingletons.h"

#include "game/core/SingleBase.h"

#include "engine/services/Analytics.h"

namespace testing_support {

void ResetSingletons(bool analytics) {
    Mgr::SingletonRegistry::ResetAllForTests();
    if (analytics) {
        engine::Analytics::ResetForTests();
    }
}

} // namespace testing_support

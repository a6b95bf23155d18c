// This binary opens real windows; see tests/support/LeakSuppressions.h.
#include "tests/support/LeakSuppressions.h"

extern "C" const char* __lsan_default_suppressions() {
    return testing_support::kWindowLeakSuppressions;
}

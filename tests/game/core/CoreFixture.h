#pragma once
// A fresh World per test with the process-wide managers and the message bus emptied before and
// after, so no test sees another's singletons.
#include "tests/support/FreshSingletons.h"

namespace core_test {

class CoreTest : public testing_support::SingletonTest {};

} // namespace core_test

#include "game/core/SingleBase.h"

#include <algorithm>
#include <vector>

namespace Mgr {

namespace {
std::vector<SingletonRegistry::ResetFn>& Hooks() {
    static std::vector<SingletonRegistry::ResetFn> hooks;
    return hooks;
}
} // namespace

void SingletonRegistry::Track(ResetFn reset) {
    std::vector<ResetFn>& hooks = Hooks();
    if (std::find(hooks.begin(), hooks.end(), reset) == hooks.end()) {
        hooks.push_back(reset);
    }
}

void SingletonRegistry::ResetAllForTests() {
    // Hooks are taken out first: a destructor may reach another manager, which must then be
    // able to register (and be reset) again.
    std::vector<ResetFn> hooks;
    hooks.swap(Hooks());
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        (*it)();
    }
}

} // namespace Mgr

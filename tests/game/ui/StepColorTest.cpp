// The controller's colour steps: to the next or previous colour that has a button, round the four
// in their order (Red, Blue, Green, Pink), never onto a colour the level does not have.
#include <gtest/gtest.h>

#include "game/ui/GameKeys.h"

namespace Vantrok::GameLogic::UI {
namespace {

TEST(StepColorTest, StepsOverTheColoursWithoutAButtonAndWrapsRound) {
    using C = ColorEeum;
    struct Case {
        const char* what;
        bool shown[4]; // Red, Blue, Green, Pink
        C from;
        int step;
        C want;
    } table[] = {
        {"next of all four", {true, true, true, true}, C::Red, 1, C::Blue},
        {"previous wraps", {true, true, true, true}, C::Red, -1, C::Pink},
        {"next wraps", {true, true, true, true}, C::Pink, 1, C::Red},
        {"skips the missing", {true, false, true, false}, C::Red, 1, C::Green},
        {"skips the missing backwards", {true, false, true, false}, C::Red, -1, C::Green},
        {"from a colour without a button", {false, true, false, true}, C::Green, 1, C::Pink},
        {"one colour: stays", {true, false, false, false}, C::Red, 1, C::Red},
        {"no step: stays", {true, true, true, true}, C::Green, 0, C::Green},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StepColor(c.from, c.step, c.shown), c.want);
    }
}

} // namespace
} // namespace Vantrok::GameLogic::UI

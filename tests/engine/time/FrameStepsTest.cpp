// A window frame of real time becomes game frames that add up to it (up to the catch-up bound),
// none longer than the largest step.
#include "engine/time/FrameSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FrameStepsTest, RealTimeIsSplitIntoEqualFramesNoLongerThanTheStep) {
    struct Case {
        double elapsed;
        int count;
        double total; // game time the frames add up to
    };
    const Case cases[] = {
        {1.0 / 60.0, 1, 1.0 / 60.0}, // a normal frame
        {0.1, 1, 0.1},               // exactly the largest step
        {0.1000001, 2, 0.1000001},
        {0.25, 3, 0.25},
        {1.0, 10, 1.0},    // --fps 1: a second of game time a window frame, not a tenth
        {2.0, 20, 2.0},    // the catch-up bound
        {30.0, 20, 2.0},   // a stopped process: no rush through what it missed
        {0.0, 1, 0.0125},  // the first frame, or one after a pause: the fallback length
        {-1.0, 1, 0.0125}, // a clock that went back
        {std::numeric_limits<double>::quiet_NaN(), 1, 0.0125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const engine::FrameSteps s = engine::SplitElapsed(c.elapsed, 0.0125f);
        EXPECT_EQ(s.count, c.count);
        EXPECT_LE(s.dt, engine::kMaxFrameStep + 1e-6);
        EXPECT_NEAR(s.count * static_cast<double>(s.dt), c.total, 1e-6);
    }
}

} // namespace

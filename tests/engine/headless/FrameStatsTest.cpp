/*
 * Feeds known frame times in seconds to FrameStats and checks its quantiles, its maximum and the
 * text line that reports them in milliseconds.
 */
#include "engine/headless/FrameStats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FrameStatsTest, MedianNinetyNinthPercentileAndMaxByNearestRank) {
    struct Case {
        const char* what;
        std::vector<double> frames;
        double median, p99, max;
    };
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) {
        // Descending input shows that the result does not depend on arrival order.
        hundred.push_back(i * 1e-3); // given in descending order
    }
    std::vector<double> spike(1000, 1e-3);
    // The 99th percentile of 1000 frames is rank 990, so one spike, at rank 1000, shows only in
    // the maximum.
    spike[500] = 0.25;
    const Case cases[] = {
        {"no frames", {}, 0.0, 0.0, 0.0},
        {"one frame", {0.004}, 0.004, 0.004, 0.004},
        {"odd count", {0.003, 0.001, 0.002}, 0.002, 0.003, 0.003},
        {"1..100 ms", hundred, 0.050, 0.099, 0.100},
        {"one spike in a thousand", spike, 1e-3, 1e-3, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::FrameStats s;
        for (double f : c.frames) {
            s.Add(f);
        }
        EXPECT_DOUBLE_EQ(s.Quantile(0.5), c.median);
        EXPECT_DOUBLE_EQ(s.Quantile(0.99), c.p99);
        EXPECT_DOUBLE_EQ(s.Max(), c.max);
    }
}

TEST(FrameStatsTest, TheLineGivesMillisecondsAndTheFrameCount) {
    engine::FrameStats s;
    for (double f : {0.002, 0.001, 0.010}) {
        s.Add(f);
    }
    // With three frames the 99th percentile is rank 3 (2.97 rounded up), the same frame as the
    // maximum.
    EXPECT_EQ(s.Line(),
              "frame times over 3 frames: median 2.000 ms, 99th percentile 10.000 ms, max 10.000 ms");
}

} // namespace

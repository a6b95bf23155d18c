/*
 * Checks when frames end and which rate they are drawn at, without a real clock or a real sleep.
 * RunFrames plays the main loop: it adds a frame's work to a made-up time, asks the pacer how long
 * to sleep and adds that as well, so the tests can compare the ends of frames to a billionth of a
 * second. The remaining tests are tables for the functions that choose the rate.
 */
#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::FramePacer;

// Runs frames of the given work times on a made-up clock that the pacer's sleeps advance; returns
// the clock time at which each frame ended (after its sleep).
std::vector<double> RunFrames(FramePacer& pacer, const std::vector<double>& work) {
    std::vector<double> ends;
    double now = 0.0;
    for (double w : work) {
        now += w;
        const double sleep = pacer.SleepAfterFrame(now);
        // A negative sleep would turn the made-up clock back and could still give plausible
        // spacings.
        EXPECT_GE(sleep, 0.0);
        now += sleep;
        ends.push_back(now);
    }
    return ends;
}

TEST(FramePacerTest, FastFramesAreSpacedOnePeriodApartSlowOnesAreNotSlowedFurther) {
    struct Case {
        const char* what;
        double fps;
        double work;    // seconds each frame takes
        double spacing; // expected time from one frame's end to the next
    };
    const Case cases[] = {
        {"idle screen at 60 Hz", 60.0, 0.001, 1.0 / 60.0},
        {"busy frames at 60 Hz", 60.0, 0.012, 1.0 / 60.0},
        {"--fps 30", 30.0, 0.001, 1.0 / 30.0},
        {"frames slower than the cap", 60.0, 0.025, 0.025},
        {"--fps 0: no cap", 0.0, 0.004, 0.004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(c.fps);
        const std::vector<double> ends = RunFrames(pacer, std::vector<double>(20, c.work));
        // The gap between the first two frames isn't checked, only those after it. At 60 Hz, 0.001
        // s of work leaves about 0.0157 s to sleep; 0.025 s is already over the period, so the
        // spacing is the work itself.
        for (size_t i = 2; i < ends.size(); ++i) {
            EXPECT_NEAR(ends[i] - ends[i - 1], c.spacing, 1e-9) << "frame " << i;
        }
    }
}

TEST(FramePacerTest, ALateFrameIsMadeUpOnceAStallStartsANewSchedule) {
    const double period = 1.0 / 50.0;
    {
        SCOPED_TRACE("a frame a little late: the next sleeps less, the schedule holds");
        FramePacer pacer(50.0);
        // The period is 0.02 s. Counted from ends[1], the late frame ends at 0.026 with no sleep;
        // the next is due at 0.04, finishes its work at 0.027 and sleeps only 0.013.
        const std::vector<double> ends = RunFrames(pacer, {0.001, 0.001, 0.026, 0.001, 0.001});
        EXPECT_NEAR(ends[2] - ends[1], 0.026, 1e-9);
        EXPECT_NEAR(ends[3] - ends[1], 2 * period, 1e-9);
        EXPECT_NEAR(ends[4] - ends[3], period, 1e-9);
    }
    {
        SCOPED_TRACE("a stall of half a second: no burst of unslept frames after it");
        FramePacer pacer(50.0);
        // The stall lasts 25 periods; with the old schedule kept, the frames after it would run
        // without sleep until they caught up. Checking starts with the second frame after the
        // stall.
        const std::vector<double> ends = RunFrames(pacer, {0.001, 0.001, 0.5, 0.001, 0.001, 0.001});
        for (size_t i = 4; i < ends.size(); ++i) {
            EXPECT_NEAR(ends[i] - ends[i - 1], period, 1e-9) << "frame " << i;
        }
    }
}

TEST(FramePacerTest, AnIdleScreenIsDrawnAtTheIdleRateUnlessTheCapIsLower) {
    const struct {
        double cap;
        bool idle;
        double rate;
    } cases[] = {
        {60.0, false, 60.0}, {60.0, true, 20.0}, {10.0, true, 10.0}, {0.0, true, 0.0}, {0.0, false, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::FrameRateFor(c.cap, c.idle, 20.0), c.rate)
            << "cap " << c.cap << (c.idle ? ", idle" : "");
    }
}

TEST(FramePacerTest, APauseOrAWaitingScreenWithoutParticlesInFlightIsIdle) {
    const struct {
        bool paused, waitingScreen, particles, idle;
    } cases[] = {{false, false, false, false}, {false, true, false, true}, {false, true, true, false},
                 {true, false, false, true},   {true, true, true, true},   {false, false, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::DrawsAsIdle(c.paused, c.waitingScreen, c.particles), c.idle)
            << (c.paused ? "paused" : "running") << (c.waitingScreen ? ", waiting screen" : "")
            << (c.particles ? ", particles in flight" : "");
    }
}

TEST(FramePacerTest, TheCapIsTheFlagOrTheDisplaysRefreshOrSixty) {
    const struct {
        int requested, displayHz;
        // A request of -1 leaves the choice to the display, and a refresh of 0 falls back to 60. A
        // request of 0 is a real choice, no cap, and isn't replaced by the display's rate.
        double cap;
    } cases[] = {{-1, 144, 144.0}, {-1, 0, 60.0}, {30, 144, 30.0}, {0, 60, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::FrameRateCap(c.requested, c.displayHz), c.cap)
            << "--fps " << c.requested << " on a " << c.displayHz << " Hz display";
    }
}

} // namespace

/*
 * Works out how long the loop sleeps after a frame and which rate it aims for; the caller passes
 * in the clock time and does the sleeping.
 */
#include "engine/platform/FramePacer.h"

namespace engine {

void FramePacer::SetRate(double fps) {
    const double period = fps > 0.0 ? 1.0 / fps : 0.0;
    if (period != period_) {
        period_ = period;
        start_ = -1.0;
    }
}

double FramePacer::SleepAfterFrame(double now) {
    if (period_ <= 0.0) {
        return 0.0;
    }
    if (start_ < 0.0) {
        start_ = now; // the next frame starts now; the one after, a period later
        return 0.0;
    }
    const double next = start_ + period_;
    // At 60 fps with start_ at 1.000 the next start is 1.0167: a frame ending at 1.010 sleeps 6.7
    // ms, one at 1.025 sleeps nothing but keeps the schedule, one at 1.040 restarts it.
    if (now > next + period_) {
        start_ = now; // far behind: a new schedule from here
        return 0.0;
    }
    start_ = next;
    return next > now ? next - now : 0.0;
}

bool DrawsAsIdle(bool paused, bool idleScreen, bool particlesInFlight) {
    return paused || (idleScreen && !particlesInFlight);
}

double FrameRateFor(double cap, bool idleScreen, double idleRate) {
    if (!idleScreen || cap <= 0.0 || idleRate <= 0.0) {
        return cap;
    }
    return cap < idleRate ? cap : idleRate;
}

double FrameRateCap(int requested, int displayHz) {
    if (requested >= 0) {
        return requested;
    }
    return displayHz > 0 ? displayHz : 60.0;
}

} // namespace engine

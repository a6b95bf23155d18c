#include "engine/platform/FramePacer.h"

namespace engine {

void FramePacer::SetRate(double fps) {
    period_ = fps > 0.0 ? 1.0 / fps : 0.0;
    start_ = -1.0;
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
    if (now > next + period_) {
        start_ = now; // far behind: a new schedule from here
        return 0.0;
    }
    start_ = next;
    return next > now ? next - now : 0.0;
}

double FrameRateCap(int requested, int displayHz) {
    if (requested >= 0) {
        return requested;
    }
    return displayHz > 0 ? displayHz : 60.0;
}

} // namespace engine

#include "engine/time/FrameSteps.h"

#include <cmath>

namespace engine {

FrameSteps SplitElapsed(double elapsed, float fallback, double maxStep, double maxElapsed) {
    FrameSteps steps;
    if (!(elapsed > 0.0) || !std::isfinite(elapsed) || !(maxStep > 0.0)) {
        steps.dt = fallback;
        return steps;
    }
    const double span = elapsed < maxElapsed ? elapsed : maxElapsed;
    // A hair of slack so that a frame of exactly maxStep stays one frame.
    steps.count = static_cast<int>(std::ceil(span / maxStep - 1e-9));
    steps.count = steps.count < 1 ? 1 : steps.count;
    steps.dt = static_cast<float>(span / steps.count);
    return steps;
}

} // namespace engine

#pragma once
// How a window frame of real time becomes game frames: game time follows the clock, so a slow
// frame is run as several frames of equal length, none longer than kMaxFrameStep (a long step
// would let balls pass through walls and timed routines skip their waits). More than
// kMaxCatchUpSeconds at once (the process was stopped, the window dragged) is not caught up: the
// game goes on from where it was rather than rushing through what it missed.
namespace engine {

struct FrameSteps {
    int count = 1;   ///< frames to run
    float dt = 0.0f; ///< the length of each
};

inline constexpr double kMaxFrameStep = 0.1;
inline constexpr double kMaxCatchUpSeconds = 2.0;

/// The frames for `elapsed` real seconds since the last frame began (at least one frame; a
/// non-positive or non-finite `elapsed` gives one frame of `fallback`).
FrameSteps SplitElapsed(double elapsed, float fallback, double maxStep = kMaxFrameStep,
                        double maxElapsed = kMaxCatchUpSeconds);

} // namespace engine

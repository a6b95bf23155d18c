#pragma once
// Caps the window loop's frame rate. A driver that honours vsync blocks in the swap and the
// pacer never sleeps; one that ignores it (Xvfb, many VMs, some drivers) would render as fast as
// it can, so the loop sleeps out what is left of each frame's period instead of spinning.
//
// Frame starts are scheduled a whole period apart, so a slightly late frame is made up by a
// shorter sleep after the next; a frame more than a period late starts a new schedule (no burst
// of unslept frames to catch up).
namespace engine {

class FramePacer {
public:
    /// `fps` <= 0: no cap.
    explicit FramePacer(double fps = 60.0) { SetRate(fps); }
    /// A change of rate starts a new schedule; the same rate again keeps the current one.
    void SetRate(double fps);
    double period() const { return period_; }

    /// Seconds to sleep after a frame that ended at clock time `now` (seconds); 0 when the frame
    /// took its whole period or there is no cap.
    double SleepAfterFrame(double now);

private:
    double period_ = 0.0;
    double start_ = -1.0; // scheduled start of the next frame
};

/// Whether the window may draw at the idle rate: the engine is paused (nothing moves), or the
/// game shows a screen that waits for the player and no particles are in flight on it.
bool DrawsAsIdle(bool paused, bool idleScreen, bool particlesInFlight);

/// The cap of a frame: `cap`, lowered to `idleRate` on an idle screen; no cap (0) stays none.
double FrameRateFor(double cap, bool idleScreen, double idleRate);

/// The cap for `--fps`: `requested` when given (>= 0, 0 for none), otherwise the display's
/// refresh rate, or 60 Hz when that is unknown (<= 0).
double FrameRateCap(int requested, int displayHz);

} // namespace engine

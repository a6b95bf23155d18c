#pragma once
// Haptic feedback: one soft-impact pulse. It rumbles the game controllers that are connected
// and does nothing otherwise; there is deliberately no plain-vibration fallback.
#include <cstdint>
#include <functional>

namespace engine {

class Haptics {
public:
    /// Rumbles every connected controller with the soft-impact pattern; returns how many did.
    /// Takes the rumble motors' strengths (0..1) and a duration.
    using RumbleSink =
        std::function<int(float lowFrequency, float highFrequency, std::uint32_t milliseconds)>;

    /// The soft-impact pattern: mostly the low motor, briefly.
    static constexpr float kSoftLow = 0.3f;
    static constexpr float kSoftHigh = 0.1f;
    static constexpr std::uint32_t kSoftMilliseconds = 45;

    /// One soft-impact pulse.
    static void SoftImpact();
    /// Pulses asked for since the last reset, whether or not a controller took them.
    static int SoftImpactCount();
    /// Controller rumbles actually sent since the last reset.
    static int RumbleCount();
    static void ResetCounters();

    /// Installed by the window while controllers are connected; empty means none.
    static void SetRumbleSink(RumbleSink sink);
};

} // namespace engine

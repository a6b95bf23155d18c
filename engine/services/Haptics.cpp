/*
 * Passes each soft-impact request to one installed rumble function and keeps two process-wide
 * tallies: the requests, and the sum of what that function returned.
 */
#include "engine/services/Haptics.h"

namespace engine {

namespace {
struct HapticsState {
    Haptics::RumbleSink sink;
    int pulses = 0;
    int rumbles = 0;
};
HapticsState& State() {
    static HapticsState state;
    return state;
}
} // namespace

void Haptics::SoftImpact() {
    auto& s = State();
    ++s.pulses;
    // Calling an empty std::function throws, so without a sink only the pulse counts.
    if (s.sink)
        s.rumbles += s.sink(kSoftLow, kSoftHigh, kSoftMilliseconds);
}

int Haptics::SoftImpactCount() {
    return State().pulses;
}
int Haptics::RumbleCount() {
    return State().rumbles;
}

void Haptics::ResetCounters() {
    State().pulses = 0;
    State().rumbles = 0;
}

void Haptics::SetRumbleSink(RumbleSink sink) {
    State().sink = std::move(sink);
}

} // namespace engine

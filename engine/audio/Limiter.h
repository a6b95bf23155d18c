#pragma once
// The last stage of the mix: a peak limiter. Sounds are mixed with headroom (each at a fraction
// of its level), then made up here and held under the ceiling: a burst of fifty pops at once is
// turned down for a moment instead of clipping. Then the volume (and mute) applies.
#include <cstddef>

namespace engine {

class Limiter {
public:
    /// The mix carries sounds at 1/kHeadroom of their level, so it can hold kHeadroom full-scale
    /// sounds at once before the mixer's own clamp; the limiter makes that up again.
    static constexpr float kHeadroom = 4.0f;
    /// The loudest sample that leaves the limiter, before the volume.
    static constexpr float kCeiling = 0.95f;

    explicit Limiter(int sampleRate = 44100, float releaseSeconds = 0.08f);

    /// Processes a block in place: makes up the headroom, limits, then scales by `volume` (0..1).
    void Process(float* samples, std::size_t count, float volume);
    /// The gain applied to the last sample (1: not limiting).
    float gain() const { return gain_; }

private:
    float gain_ = 1.0f;
    float release_; // per-sample step back towards a gain of 1
};

} // namespace engine

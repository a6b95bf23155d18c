#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int sampleRate, float releaseSeconds) {
    const float samples = std::max(1.0f, static_cast<float>(std::max(sampleRate, 1)) * releaseSeconds);
    release_ = 1.0f - std::exp(-1.0f / samples);
}

void Limiter::Process(float* samples, std::size_t count, float volume) {
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        float x = samples[i] * kHeadroom;
        if (!std::isfinite(x))
            x = 0.0f;
        // Back up slowly (no pumping on every beat), but down at once: no sample goes over.
        gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * release_);
        if (std::abs(x) * gain_ > kCeiling)
            gain_ = kCeiling / std::abs(x);
        samples[i] = x * gain_ * volume;
    }
}

} // namespace engine

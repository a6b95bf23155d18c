/*
 * Mixes one music loop into a block of effects, sample by sample. Each sample first updates the
 * followed effects level and the ducking gain from it, then the fade that handles a change of
 * piece, and last adds the music scaled by both.
 */
#include "engine/audio/MusicMix.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Share of the remaining gap closed per sample: after `seconds` about 63% of it is gone.
float Coefficient(int sampleRate, float seconds) {
    return 1.0f - std::exp(-1.0f / std::max(1.0f, static_cast<float>(std::max(sampleRate, 1)) * seconds));
}
// The effects' level at which the music is fully ducked.
constexpr float kFullDuckLevel = 0.15f;
} // namespace

void MusicMix::SetSampleRate(int sampleRate) {
    // A full fade takes 0.08 s, which is 3528 samples at 44100 Hz.
    fadeStep_ = 1.0f / (0.08f * static_cast<float>(std::max(sampleRate, 1)));
    duckDown_ = Coefficient(sampleRate, 0.015f);
    duckUp_ = Coefficient(sampleRate, 0.35f);
    followRelease_ = Coefficient(sampleRate, 0.12f);
}

void MusicMix::SetLoops(std::vector<std::vector<float>> loops) {
    loops_ = std::move(loops);
    playing_ = -1;
    position_ = 0;
    fade_ = 0.0f;
}

void MusicMix::SetVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void MusicMix::Process(float* mix, std::size_t count, float level) {
    int wanted = wanted_;
    if (wanted < 0 || static_cast<std::size_t>(wanted) >= loops_.size())
        wanted = -1; // an index with no piece: none
    const float volume = volume_;
    const float inverse = level > 0.0f ? 1.0f / level : 1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Follow the effects: up at once, down over a moment.
        const float effect = std::abs(mix[i]) * inverse;
        follow_ = effect > follow_ ? effect : follow_ + (effect - follow_) * followRelease_;
        // A followed level of 0.075 is half of kFullDuckLevel, giving 1 - 0.65 * 0.5 = 0.675; from
        // 0.15 up the target stays at 0.35.
        const float target = 1.0f - (1.0f - kDuckFloor) * std::min(1.0f, follow_ / kFullDuckLevel);
        duck_ += (target - duck_) * (target < duck_ ? duckDown_ : duckUp_);

        // Selecting the old piece again during its fade-out makes the two equal, so it fades back
        // in from its current position.
        if (wanted != playing_) {
            // Fade the old piece out, then start the new one from its beginning.
            fade_ -= fadeStep_;
            if (fade_ <= 0.0f || playing_ < 0) {
                fade_ = 0.0f;
                playing_ = wanted;
                position_ = 0;
            }
        } else if (fade_ < 1.0f) {
            fade_ = std::min(1.0f, fade_ + fadeStep_);
        }
        if (playing_ < 0)
            continue;
        const std::vector<float>& loop = loops_[static_cast<std::size_t>(playing_)];
        if (loop.empty())
            continue;
        if (position_ >= loop.size())
            position_ = 0;
        mix[i] += loop[position_++] * volume * duck_ * fade_ * level;
    }
}

} // namespace engine

#pragma once
// The game's sounds as rendered samples: each listed sound rendered once (and, for a pitched
// sound, once per pitch step), kept for the whole run. Rendering is what start-up pays for sound.
#include "engine/audio/Synth.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One sound of the game's list: its id (what the game asks for and traces show), its recipe and
/// how it may be played.
struct SoundDef {
    std::string id;
    SoundRecipe recipe;
    /// Pitched copies rendered at start-up: copy k sounds `variantSemitones * k` higher.
    int variants = 1;
    float variantSemitones = 0.0f;
    /// The most times it may start in one frame (0: no limit); asks beyond are dropped.
    int perFrame = 0;
    /// The most copies sounding at once: a new one stops the oldest.
    int voices = 2;
};

class SoundBank {
public:
    SoundBank() = default;
    /// Renders every sound of `sounds` at `sampleRate`.
    SoundBank(const std::vector<SoundDef>& sounds, int sampleRate);

    /// The index of `id` in the list, or -1.
    int Find(std::string_view id) const;
    /// The samples of sound `index`, copy `variant` (clamped to the copies there are); empty for a
    /// bad index.
    const std::vector<float>& Samples(int index, int variant = 0) const;
    int Variants(int index) const;
    size_t size() const { return sounds_.size(); }
    const SoundDef& def(int index) const { return sounds_[static_cast<size_t>(index)].def; }
    int sampleRate() const { return sampleRate_; }
    /// Wall-clock milliseconds the rendering took.
    double renderMilliseconds() const { return renderMilliseconds_; }

private:
    struct Sound {
        SoundDef def;
        std::vector<std::vector<float>> variants;
    };
    std::vector<Sound> sounds_;
    int sampleRate_ = 0;
    double renderMilliseconds_ = 0.0;
};

} // namespace engine

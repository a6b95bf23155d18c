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

/// A piece of music: a recipe rendered as a loop of `loopSeconds` (engine/audio/Synth.h).
struct MusicDef {
    std::string id;
    SoundRecipe recipe;
    float loopSeconds = 4.0f;
};

/// The level a voice is started at when `count` sounds of its id start in the same frame: one
/// voice a little louder for each, up to kMergedGainCap, instead of copies stacked on each other.
float MergedGain(int count);
inline constexpr float kMergedGainCap = 1.5f;

/// Which starts open a voice: the first of a sound in a frame does, later ones of the same sound in
/// the same frame merge into it (their number sets its level by MergedGain).
class VoiceMerger {
public:
    /// Counts a start of sound `index` in `frame`: 1 opens a voice, 2 and on merge into it.
    int Start(int index, long long frame);
    /// The device's channel of the voice opened last for `index` (-1: none).
    void SetChannel(int index, int channel);
    int Channel(int index) const;
    void Clear() { voices_.clear(); }

private:
    struct Voice {
        long long frame = -1;
        int count = 0;
        int channel = -1;
    };
    std::vector<Voice> voices_;
};

class SoundBank {
public:
    SoundBank() = default;
    /// Renders every sound of `sounds` and every loop of `music` at `sampleRate`.
    SoundBank(const std::vector<SoundDef>& sounds, int sampleRate, const std::vector<MusicDef>& music = {});

    /// The index of `id` in the list, or -1.
    int Find(std::string_view id) const;
    /// The samples of sound `index`, copy `variant` (clamped to the copies there are); empty for a
    /// bad index.
    const std::vector<float>& Samples(int index, int variant = 0) const;
    int Variants(int index) const;
    size_t size() const { return sounds_.size(); }
    const SoundDef& def(int index) const { return sounds_[static_cast<size_t>(index)].def; }
    int sampleRate() const { return sampleRate_; }
    size_t musicCount() const { return music_.size(); }
    const MusicDef& musicDef(int index) const { return music_[static_cast<size_t>(index)].def; }
    /// The loop of piece `index`; empty for a bad index.
    const std::vector<float>& MusicSamples(int index) const;
    /// Wall-clock milliseconds the rendering took.
    double renderMilliseconds() const { return renderMilliseconds_; }

private:
    struct Sound {
        SoundDef def;
        std::vector<std::vector<float>> variants;
    };
    std::vector<Sound> sounds_;
    struct Music {
        MusicDef def;
        std::vector<float> samples;
    };
    std::vector<Music> music_;
    int sampleRate_ = 0;
    double renderMilliseconds_ = 0.0;
};

} // namespace engine

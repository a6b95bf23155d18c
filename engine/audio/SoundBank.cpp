/*
 * Renders sound recipes and music loops to samples up front and serves them by list position, and
 * tracks which sounds started in the same frame so they can share a voice. Out-of-range indexes
 * give empty or neutral results instead of failing.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

// Each extra start adds a quarter: a count of 3 gives 1.5, unless kMergedGainCap is lower.
float MergedGain(int count) {
    return std::clamp(1.0f + 0.25f * static_cast<float>(count - 1), 1.0f, kMergedGainCap);
}

int VoiceMerger::Start(int index, long long frame) {
    if (index < 0)
        return 1;
    if (static_cast<size_t>(index) >= voices_.size())
        voices_.resize(static_cast<size_t>(index) + 1);
    Voice& v = voices_[static_cast<size_t>(index)];
    // Merges only within one known frame; a negative frame always falls through to a fresh voice.
    if (frame >= 0 && v.frame == frame && v.count > 0)
        return ++v.count;
    // The channel stays -1 until the caller reports the one it got through SetChannel.
    v = {frame, 1, -1};
    return 1;
}

void VoiceMerger::SetChannel(int index, int channel) {
    if (index >= 0 && static_cast<size_t>(index) < voices_.size())
        voices_[static_cast<size_t>(index)].channel = channel;
}

int VoiceMerger::Channel(int index) const {
    return index >= 0 && static_cast<size_t>(index) < voices_.size()
               ? voices_[static_cast<size_t>(index)].channel
               : -1;
}

SoundBank::SoundBank(const std::vector<SoundDef>& sounds, int sampleRate, const std::vector<MusicDef>& music)
    : sampleRate_(sampleRate) {
    const auto start = std::chrono::steady_clock::now();
    sounds_.reserve(sounds.size());
    for (const SoundDef& def : sounds) {
        Sound& s = sounds_.emplace_back();
        s.def = def;
        // At least one copy is always rendered, which Samples relies on when it clamps to the last
        // one.
        const int copies = std::clamp(def.variants, 1, 64);
        for (int k = 0; k < copies; ++k) {
            // Copy 0 keeps the original pitch. With variantSemitones 2, copy 6 lies 12 semitones
            // up, a factor of 2.
            const float pitch = std::pow(2.0f, def.variantSemitones * static_cast<float>(k) / 12.0f);
            s.variants.push_back(Render(def.recipe, sampleRate, pitch));
        }
    }
    for (const MusicDef& def : music)
        music_.push_back({def, RenderLoop(def.recipe, sampleRate, def.loopSeconds)});
    renderMilliseconds_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int SoundBank::Find(std::string_view id) const {
    for (size_t i = 0; i < sounds_.size(); ++i) {
        if (sounds_[i].def.id == id)
            return static_cast<int>(i);
    }
    return -1;
}

const std::vector<float>& SoundBank::Samples(int index, int variant) const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<float> kNone;
    if (index < 0 || static_cast<size_t>(index) >= sounds_.size())
        return kNone;
    const auto& copies = sounds_[static_cast<size_t>(index)].variants;
    // A variant past the end gets the highest copy, a negative one the first.
    return copies[static_cast<size_t>(std::clamp(variant, 0, static_cast<int>(copies.size()) - 1))];
}

const std::vector<float>& SoundBank::MusicSamples(int index) const {
    static const std::vector<float> kNone;
    if (index < 0 || static_cast<size_t>(index) >= music_.size())
        return kNone;
    return music_[static_cast<size_t>(index)].samples;
}

int SoundBank::Variants(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= sounds_.size())
        return 0;
    return static_cast<int>(sounds_[static_cast<size_t>(index)].variants.size());
}

} // namespace engine

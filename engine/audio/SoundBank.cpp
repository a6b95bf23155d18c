#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

SoundBank::SoundBank(const std::vector<SoundDef>& sounds, int sampleRate) : sampleRate_(sampleRate) {
    const auto start = std::chrono::steady_clock::now();
    sounds_.reserve(sounds.size());
    for (const SoundDef& def : sounds) {
        Sound& s = sounds_.emplace_back();
        s.def = def;
        const int copies = std::clamp(def.variants, 1, 64);
        for (int k = 0; k < copies; ++k) {
            const float pitch = std::pow(2.0f, def.variantSemitones * static_cast<float>(k) / 12.0f);
            s.variants.push_back(Render(def.recipe, sampleRate, pitch));
        }
    }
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
    static const std::vector<float> kNone;
    if (index < 0 || static_cast<size_t>(index) >= sounds_.size())
        return kNone;
    const auto& copies = sounds_[static_cast<size_t>(index)].variants;
    return copies[static_cast<size_t>(std::clamp(variant, 0, static_cast<int>(copies.size()) - 1))];
}

int SoundBank::Variants(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= sounds_.size())
        return 0;
    return static_cast<int>(sounds_[static_cast<size_t>(index)].variants.size());
}

} // namespace engine

#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// How steeply a decay falls: the envelope is e^(-k u), shifted and scaled to end at exactly zero,
// so no sound ends on a step (a click).
constexpr float kDecayCurve = 5.0f;

float Seconds(float s) {
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

float ToneLength(const Tone& t) {
    return Seconds(t.attack) + Seconds(t.hold) + Seconds(t.decay);
}

float Envelope(const Tone& t, float local) {
    const float attack = Seconds(t.attack);
    const float hold = Seconds(t.hold);
    const float decay = Seconds(t.decay);
    if (local < attack)
        return local / attack;
    local -= attack;
    if (local < hold)
        return 1.0f;
    local -= hold;
    if (decay <= 0.0f || local >= decay)
        return 0.0f;
    const float floor = std::exp(-kDecayCurve);
    return (std::exp(-kDecayCurve * local / decay) - floor) / (1.0f - floor);
}

float Oscillator(Wave wave, float phase, std::uint32_t& noise) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * phase);
    case Wave::Triangle:
        return 1.0f - 4.0f * std::abs(phase - 0.5f);
    case Wave::Square:
        return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw:
        return 2.0f * phase - 1.0f;
    case Wave::Noise:
        // xorshift32: white noise with a fixed seed, the same every render.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<float>(noise) / 2147483648.0f - 1.0f;
    }
    return 0.0f;
}

/// The smoothing factor of a one-pole filter at `hz`, or 0 when the filter is off.
float OnePole(float hz, float pitch, int sampleRate) {
    if (!std::isfinite(hz) || hz <= 0.0f)
        return 0.0f;
    const float fc = std::min(hz * pitch, 0.45f * static_cast<float>(sampleRate));
    return 1.0f - std::exp(-kTwoPi * fc / static_cast<float>(sampleRate));
}

float Frequency(float hz, float pitch, int sampleRate) {
    const float f = std::isfinite(hz) ? hz * pitch : 0.0f;
    return std::clamp(f, 1.0f, 0.45f * static_cast<float>(sampleRate));
}

void AddTone(const Tone& tone, int sampleRate, float pitch, std::vector<float>& out) {
    const float length = ToneLength(tone);
    const float gain = std::isfinite(tone.gain) ? tone.gain : 0.0f;
    if (length <= 0.0f || gain == 0.0f)
        return;
    const float rate = static_cast<float>(sampleRate);
    const auto first = static_cast<size_t>(std::lround(Seconds(tone.delay) * rate));
    const auto count = static_cast<size_t>(std::ceil(length * rate));
    const float f0 = Frequency(tone.startHz, pitch, sampleRate);
    const float ratio = Frequency(tone.endHz, pitch, sampleRate) / f0;
    const float lowA = OnePole(tone.lowpassHz, pitch, sampleRate);
    const float highA = OnePole(tone.highpassHz, pitch, sampleRate);
    const float vibratoHz = std::isfinite(tone.vibratoHz) ? std::max(tone.vibratoHz, 0.0f) : 0.0f;
    const float vibratoDepth =
        std::isfinite(tone.vibratoDepth) ? std::clamp(tone.vibratoDepth, 0.0f, 0.9f) : 0.0f;
    std::uint32_t noise = tone.seed != 0 ? tone.seed : 1;
    float phase = 0.0f;
    float low = 0.0f;
    float highBase = 0.0f;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float local = static_cast<float>(i) / rate;
        float f = f0 * std::pow(ratio, local / length);
        if (vibratoHz > 0.0f)
            f *= 1.0f + vibratoDepth * std::sin(kTwoPi * vibratoHz * local);
        float x = Oscillator(tone.wave, phase, noise);
        phase += f / rate;
        phase -= std::floor(phase);
        if (lowA > 0.0f) {
            low += lowA * (x - low);
            x = low;
        }
        if (highA > 0.0f) {
            highBase += highA * (x - highBase);
            x -= highBase;
        }
        out[first + i] += gain * Envelope(tone, local) * x;
    }
}

} // namespace

float RecipeLength(const SoundRecipe& recipe) {
    float end = 0.0f;
    for (const Tone& t : recipe.tones)
        end = std::max(end, Seconds(t.delay) + ToneLength(t));
    return end;
}

std::vector<float> Render(const SoundRecipe& recipe, int sampleRate, float pitch) {
    if (sampleRate <= 0)
        return {};
    if (!std::isfinite(pitch) || pitch <= 0.0f)
        pitch = 1.0f;
    std::vector<float> out(
        static_cast<size_t>(std::ceil(RecipeLength(recipe) * static_cast<float>(sampleRate))));
    for (const Tone& tone : recipe.tones)
        AddTone(tone, sampleRate, pitch, out);
    float loudest = 0.0f;
    for (float s : out)
        loudest = std::max(loudest, std::abs(s));
    const float peak = std::isfinite(recipe.peak) ? std::clamp(recipe.peak, 0.0f, 1.0f) : 0.0f;
    if (loudest <= 1e-9f) {
        std::fill(out.begin(), out.end(), 0.0f);
        return out;
    }
    const float scale = peak / loudest;
    for (float& s : out)
        s *= scale;
    return out;
}

} // namespace engine

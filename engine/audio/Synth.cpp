#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// How steeply a decay falls: the envelope is e^(-k u), shifted and scaled to end at exactly zero,
// so no sound ends on a step (a click).
constexpr float kDecayCurve = 5.0f;

constexpr float kLongestTone = 60.0f; // seconds; past this a value is a mistake

float Seconds(float s) {
    return std::isfinite(s) && s > 0.0f ? std::min(s, kLongestTone) : 0.0f;
}

/// sin(2 pi turns) for turns in [0, 1), to about 2e-5: a polynomial after folding into a quarter
/// turn, several times cheaper than std::sin in the render loop.
float SineOfTurns(float turns) {
    float x = 0.5f - turns; // sin(2 pi t) = sin(2 pi (0.5 - t))
    if (x > 0.25f)
        x = 0.5f - x;
    else if (x < -0.25f)
        x = -0.5f - x;
    const float y = kTwoPi * x;
    const float y2 = y * y;
    return y * (1.0f - y2 / 6.0f * (1.0f - y2 / 20.0f * (1.0f - y2 / 42.0f * (1.0f - y2 / 72.0f))));
}

float ToneLength(const Tone& t) {
    return Seconds(t.attack) + Seconds(t.hold) + Seconds(t.decay);
}

float Oscillator(Wave wave, float phase, std::uint32_t& noise) {
    switch (wave) {
    case Wave::Sine:
        return SineOfTurns(phase);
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
    const double rate = sampleRate;
    const auto first = static_cast<size_t>(std::llround(Seconds(tone.delay) * rate));
    const auto count = static_cast<size_t>(std::ceil(length * rate));
    if (first >= out.size())
        return;
    // Sweeps and decays go by one multiplication a sample (no pow or exp in the loop): rendering
    // is what start-up pays for sound.
    const double f0 = Frequency(tone.startHz, pitch, sampleRate);
    const double fStep = std::pow(Frequency(tone.endHz, pitch, sampleRate) / f0, 1.0 / (length * rate));
    const double attackEnd = Seconds(tone.attack) * rate;
    const double holdEnd = attackEnd + Seconds(tone.hold) * rate;
    const double decaySamples = Seconds(tone.decay) * rate;
    const double decayStep = decaySamples > 0.0 ? std::exp(-kDecayCurve / decaySamples) : 0.0;
    const double floor = std::exp(-kDecayCurve);
    const float lowA = OnePole(tone.lowpassHz, pitch, sampleRate);
    const float highA = OnePole(tone.highpassHz, pitch, sampleRate);
    const float vibratoHz = std::isfinite(tone.vibratoHz) ? std::clamp(tone.vibratoHz, 0.0f, 100.0f) : 0.0f;
    const float vibratoDepth =
        std::isfinite(tone.vibratoDepth) ? std::clamp(tone.vibratoDepth, 0.0f, 0.9f) : 0.0f;
    std::uint32_t noise = tone.seed != 0 ? tone.seed : 1;
    double f = f0;
    double phase = 0.0;
    double vibratoPhase = 0.0;
    double decay = 1.0; // e^(-k u) over the decay
    float low = 0.0f;
    float highBase = 0.0f;
    const size_t end = std::min(count, out.size() - first);
    for (size_t i = 0; i < end; ++i) {
        const double n = static_cast<double>(i);
        double env;
        if (n < attackEnd) {
            env = n / attackEnd;
        } else if (n < holdEnd) {
            env = 1.0;
        } else if (n < holdEnd + decaySamples) {
            env = (decay - floor) / (1.0 - floor);
            decay *= decayStep;
        } else {
            break; // the envelope has ended: the rest of the tone is silence
        }
        double hz = f;
        if (vibratoHz > 0.0f) {
            hz *= 1.0 + vibratoDepth * SineOfTurns(static_cast<float>(vibratoPhase));
            vibratoPhase += vibratoHz / rate;
            if (vibratoPhase >= 1.0)
                vibratoPhase -= 1.0;
        }
        float x = Oscillator(tone.wave, static_cast<float>(phase), noise);
        phase += hz / rate; // under half a turn a sample: the pitch stays below Nyquist
        if (phase >= 1.0)
            phase -= 1.0;
        f *= fStep;
        if (lowA > 0.0f) {
            low += lowA * (x - low);
            x = low;
        }
        if (highA > 0.0f) {
            highBase += highA * (x - highBase);
            x -= highBase;
        }
        out[first + i] += gain * static_cast<float>(env) * x;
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

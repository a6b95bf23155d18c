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

/// The step correction of a band-limited edge (two-sample polynomial): subtracted around each jump
/// of a naive square or saw, it takes away most of what would fold back below half the rate.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

/// One oscillator: `phase` in turns [0, 1), `dt` the turns a sample (the pitch over the rate).
/// Square and saw have their edges smoothed (PolyBlep); the triangle is the integral of the
/// smoothed square, so its corners are band-limited as well.
struct Oscillator {
    Wave wave = Wave::Sine;
    std::uint32_t noise = 1;
    float triangle = -1.0f; // the integrator of the triangle; starts at the bottom of its ramp

    float Next(float phase, float dt) {
        switch (wave) {
        case Wave::Sine:
            return SineOfTurns(phase);
        case Wave::Triangle: {
            const float sq = Square(phase, dt);
            // A slight leak keeps rounding from drifting the ramp off centre over a long tone.
            triangle = triangle * 0.9998f + 4.0f * dt * sq;
            return std::clamp(triangle, -1.0f, 1.0f);
        }
        case Wave::Square:
            return Square(phase, dt);
        case Wave::Saw:
            return 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        case Wave::Noise:
            // xorshift32: white noise with a fixed seed, the same every render.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return static_cast<float>(noise) / 2147483648.0f - 1.0f;
        }
        return 0.0f;
    }

    static float Square(float phase, float dt) {
        float half = phase + 0.5f;
        if (half >= 1.0f)
            half -= 1.0f;
        return (phase < 0.5f ? 1.0f : -1.0f) + PolyBlep(phase, dt) - PolyBlep(half, dt);
    }
};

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
    Oscillator osc{.wave = tone.wave, .noise = tone.seed != 0 ? tone.seed : 1};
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
        const double dt = hz / rate; // under half a turn a sample: the pitch stays below Nyquist
        float x = osc.Next(static_cast<float>(phase), static_cast<float>(dt));
        phase += dt;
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

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/// A Kaiser-windowed sinc low-pass: flat to about 9.5 kHz, 60 dB down from 11.5 kHz (at 44.1 kHz;
/// lower rates get their own proportion). Odd length, symmetric, summing to 1.
std::vector<float> LowPassTaps(int sampleRate) {
    constexpr int kTaps = 81;
    constexpr double kBeta = 5.65;                                       // 60 dB of stop band
    const double fc = std::min(10500.0, 0.36 * sampleRate) / sampleRate; // cycles a sample
    std::vector<float> taps(kTaps);
    double sum = 0.0;
    const double half = (kTaps - 1) / 2.0;
    for (int i = 0; i < kTaps; ++i) {
        const double n = i - half;
        const double sinc = n == 0.0 ? 2.0 * fc : std::sin(kTwoPi * fc * n) / (3.14159265358979 * n);
        const double r = n / half;
        const double w = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
        taps[static_cast<size_t>(i)] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (float& t : taps)
        t = static_cast<float>(t / sum);
    return taps;
}

} // namespace

void BandLimit(std::vector<float>& samples, int sampleRate, bool loop) {
    if (samples.empty() || sampleRate <= 0)
        return;
    static thread_local int tapsRate = 0;
    static thread_local std::vector<float> taps;
    if (tapsRate != sampleRate) {
        taps = LowPassTaps(sampleRate);
        tapsRate = sampleRate;
    }
    const size_t n = samples.size();
    const size_t k = taps.size();
    // Causal: out[i] takes in[i - j]; a loop reads its own end before its start (no join), a sound
    // reads silence before it, so nothing sounds before a tone begins (the delay is under 1 ms).
    std::vector<float> in(samples);
    for (size_t i = 0; i < n; ++i) {
        float acc = 0.0f;
        if (i + 1 >= k) {
            const float* x = &in[i + 1 - k];
            for (size_t j = 0; j < k; ++j)
                acc += taps[k - 1 - j] * x[j];
        } else {
            for (size_t j = 0; j < k; ++j) {
                if (j <= i)
                    acc += taps[j] * in[i - j];
                else if (loop)
                    acc += taps[j] * in[(i + n - (j % n)) % n];
            }
        }
        samples[i] = acc;
    }
}

float RecipeLength(const SoundRecipe& recipe) {
    float end = 0.0f;
    for (const Tone& t : recipe.tones)
        end = std::max(end, Seconds(t.delay) + ToneLength(t));
    return end;
}

namespace {

std::vector<float> RenderTones(const SoundRecipe& recipe, int sampleRate, float pitch, size_t length) {
    std::vector<float> out(length);
    for (const Tone& tone : recipe.tones)
        AddTone(tone, sampleRate, pitch, out);
    return out;
}

void ScaleToPeak(std::vector<float>& out, float wanted) {
    float loudest = 0.0f;
    for (float s : out)
        loudest = std::max(loudest, std::abs(s));
    const float peak = std::isfinite(wanted) ? std::clamp(wanted, 0.0f, 1.0f) : 0.0f;
    if (loudest <= 1e-9f) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const float scale = peak / loudest;
    for (float& s : out)
        s *= scale;
}

} // namespace

std::vector<float> Render(const SoundRecipe& recipe, int sampleRate, float pitch) {
    if (sampleRate <= 0)
        return {};
    if (!std::isfinite(pitch) || pitch <= 0.0f)
        pitch = 1.0f;
    std::vector<float> out =
        RenderTones(recipe, sampleRate, pitch,
                    static_cast<size_t>(std::ceil(RecipeLength(recipe) * static_cast<float>(sampleRate))));
    BandLimit(out, sampleRate, false);
    ScaleToPeak(out, recipe.peak);
    return out;
}

std::vector<float> RenderLoop(const SoundRecipe& recipe, int sampleRate, float loopSeconds) {
    if (sampleRate <= 0 || !std::isfinite(loopSeconds) || loopSeconds <= 0.0f)
        return {};
    const auto loop = static_cast<size_t>(std::llround(std::min(loopSeconds, kLongestTone) * sampleRate));
    if (loop == 0)
        return {};
    const auto whole =
        std::max(loop, static_cast<size_t>(std::ceil(RecipeLength(recipe) * static_cast<float>(sampleRate))));
    const std::vector<float> raw = RenderTones(recipe, sampleRate, 1.0f, whole);
    // What rings on past the end comes round again at the start, as it would in the next pass.
    std::vector<float> out(loop, 0.0f);
    for (size_t i = 0; i < raw.size(); ++i)
        out[i % loop] += raw[i];
    BandLimit(out, sampleRate, true);
    ScaleToPeak(out, recipe.peak);
    return out;
}

} // namespace engine

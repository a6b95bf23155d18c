// The synthesizer: lengths, levels, pitches and envelopes of rendered tones; the limiter that ends
// the mix. Pitches are read back from the samples by counting upward zero crossings.
#include "engine/audio/Synth.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {
namespace {

constexpr int kRate = 44100;

/// Cycles per second between `from` and `to` seconds, from upward zero crossings.
double PitchBetween(const std::vector<float>& s, double from, double to) {
    const auto a = static_cast<size_t>(from * kRate);
    const auto b = std::min(s.size(), static_cast<size_t>(to * kRate));
    // A crossing counts once the wave has been clearly below zero: the band limit's faint ripple
    // (a millionth of the level) at a tone's onset is not a cycle.
    constexpr float kBelow = 1e-4f;
    int crossings = 0;
    bool below = false;
    for (size_t i = a; i < b; ++i) {
        if (s[i] < -kBelow)
            below = true;
        else if (below && s[i] >= 0.0f) {
            ++crossings;
            below = false;
        }
    }
    return crossings / (to - from);
}

float Peak(const std::vector<float>& s, size_t from = 0, size_t to = std::numeric_limits<size_t>::max()) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i)
        p = std::max(p, std::abs(s[i]));
    return p;
}

SoundRecipe OneTone(Tone t, float peak = 0.5f) {
    return SoundRecipe{.tones = {t}, .peak = peak};
}

TEST(SynthTest, TonesHaveTheirLengthLevelAndPitch) {
    struct Case {
        const char* name;
        SoundRecipe recipe;
        float pitch;
        double seconds; // expected length
        double hzEarly; // pitch over the first fifth (0: not checked)
        double hzLate;  // pitch over the fourth fifth (0: not checked)
    };
    const Case cases[] = {
        {"a steady sine", OneTone({.startHz = 1000, .endHz = 1000, .hold = 0.3f, .decay = 0.2f}), 1.0f, 0.504,
         1000, 1000},
        {"an octave up by pitch", OneTone({.startHz = 500, .endHz = 500, .hold = 0.3f, .decay = 0.2f}), 2.0f,
         0.504, 1000, 1000},
        {"a sweep down is even in semitones",
         OneTone({.startHz = 1600, .endHz = 400, .attack = 0.0f, .hold = 0.5f, .decay = 0.5f}), 1.0f, 1.0,
         1600 * std::pow(0.25, 0.1), 1600 * std::pow(0.25, 0.7)},
        {"a square keeps its pitch",
         OneTone({.wave = Wave::Square, .startHz = 300, .endHz = 300, .hold = 0.4f, .decay = 0.1f}), 1.0f,
         0.504, 300, 300},
        {"a delayed tone ends later", OneTone({.startHz = 800, .endHz = 800, .delay = 0.25f, .decay = 0.1f}),
         1.0f, 0.354, 0, 0},
        {"the longest of several tones sets the length",
         SoundRecipe{
             .tones = {Tone{.decay = 0.1f}, Tone{.delay = 0.3f, .decay = 0.2f}, Tone{.decay = 0.05f}}},
         1.0f, 0.504, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> s = Render(c.recipe, kRate, c.pitch);
        EXPECT_EQ(s.size(), static_cast<size_t>(std::ceil(RecipeLength(c.recipe) * kRate)));
        EXPECT_NEAR(static_cast<double>(s.size()) / kRate, c.seconds, 1e-3);
        EXPECT_NEAR(Peak(s), c.recipe.peak, 1e-5) << "the loudest sample is the recipe's peak";
        const double fifth = c.seconds / 5.0;
        if (c.hzEarly > 0) {
            EXPECT_NEAR(PitchBetween(s, 0.0, fifth), c.hzEarly, c.hzEarly * 0.06 + 6);
        }
        if (c.hzLate > 0) {
            EXPECT_NEAR(PitchBetween(s, 3 * fifth, 4 * fifth), c.hzLate, c.hzLate * 0.06 + 6);
        }
    }
}

TEST(SynthTest, DelaysAreSilentAndEveryToneFadesToZero) {
    const SoundRecipe r{.tones = {Tone{.wave = Wave::Saw,
                                       .startHz = 220,
                                       .endHz = 220,
                                       .delay = 0.1f,
                                       .attack = 0.01f,
                                       .decay = 0.3f},
                                  Tone{.wave = Wave::Noise, .delay = 0.2f, .decay = 0.2f, .lowpassHz = 3000}},
                        .peak = 0.8f};
    const std::vector<float> s = Render(r, kRate);
    EXPECT_EQ(Peak(s, 0, static_cast<size_t>(0.1 * kRate)), 0.0f) << "nothing before the first tone";
    EXPECT_GT(Peak(s, static_cast<size_t>(0.12 * kRate), static_cast<size_t>(0.2 * kRate)), 0.1f);
    // The envelope ends at zero, not on a step: the last millisecond is nearly silent.
    EXPECT_LT(Peak(s, s.size() - kRate / 1000), 0.01f);
}

TEST(SynthTest, NoiseIsTheSameEveryRenderAndFiltersShapeIt) {
    const Tone noise{.wave = Wave::Noise, .hold = 0.5f, .decay = 0.01f, .seed = 42};
    EXPECT_EQ(Render(OneTone(noise), kRate), Render(OneTone(noise), kRate));
    Tone other = noise;
    other.seed = 43;
    EXPECT_NE(Render(OneTone(noise), kRate), Render(OneTone(other), kRate));

    // Low-passed noise crosses zero far less often than high-passed noise.
    Tone low = noise, high = noise;
    low.lowpassHz = 200;
    high.highpassHz = 6000;
    const double lowRate = PitchBetween(Render(OneTone(low), kRate), 0.05, 0.45);
    const double highRate = PitchBetween(Render(OneTone(high), kRate), 0.05, 0.45);
    EXPECT_LT(lowRate * 5, highRate) << lowRate << " vs " << highRate;
}

TEST(SynthTest, BadValuesGiveFiniteSamplesNeverANaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SoundRecipe cases[] = {
        OneTone({.startHz = nan, .endHz = 440, .decay = 0.1f}),
        OneTone({.startHz = 440, .endHz = inf, .decay = 0.1f}),
        OneTone({.startHz = 0, .endHz = -5, .decay = 0.1f}),
        OneTone({.startHz = 1e9f, .endHz = 1e9f, .decay = 0.1f, .lowpassHz = 1e9f, .highpassHz = nan}),
        OneTone({.attack = -1.0f, .hold = nan, .decay = 0.1f, .vibratoHz = inf, .vibratoDepth = 50.0f}),
        OneTone({.decay = 0.1f, .vibratoHz = 1e9f, .vibratoDepth = 0.5f}),
        OneTone({.delay = 1e30f, .decay = 0.1f}),
        OneTone({.decay = 0.1f, .gain = nan}, 0.5f),
        OneTone({.decay = 0.1f}, nan),
        OneTone({.decay = 0.1f}, 7.0f),
        OneTone({.delay = inf, .decay = 0.1f}),
        SoundRecipe{},
    };
    for (const SoundRecipe& r : cases) {
        const std::vector<float> s = Render(r, kRate, 1.0f);
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::abs(x), 1.0f);
        }
    }
    EXPECT_TRUE(Render(SoundRecipe{}, kRate).empty());
    EXPECT_TRUE(Render(OneTone({.decay = 0.1f}), 0).empty());
    EXPECT_EQ(Render(OneTone({.decay = 0.1f}), kRate, nan), Render(OneTone({.decay = 0.1f}), kRate, 1.0f));
}

TEST(SynthTest, EveryWaveKeepsItsTopBandFortyDecibelsDown) {
    // The measure first: a square drawn sample by sample, as a naive oscillator does, is loud above
    // 12 kHz (its own harmonics and those folded back from above half the rate).
    std::vector<float> naive(kRate / 2);
    for (size_t i = 0; i < naive.size(); ++i)
        naive[i] = std::fmod(static_cast<double>(i) * 2093.0 / kRate, 1.0) < 0.5 ? 0.5f : -0.5f;
    EXPECT_GT(HighBandDb(naive, kRate, 12000.0f), -25.0f);

    struct Case {
        const char* name;
        Tone tone;
    };
    const Case cases[] = {
        {"a high square", {.wave = Wave::Square, .startHz = 2093, .endHz = 2093, .hold = 0.3f}},
        {"a square sweeping down",
         {.wave = Wave::Square, .startHz = 4000, .endHz = 170, .attack = 0.001f, .decay = 0.2f}},
        {"a saw", {.wave = Wave::Saw, .startHz = 1500, .endHz = 1500, .hold = 0.3f}},
        {"a high triangle", {.wave = Wave::Triangle, .startHz = 3000, .endHz = 3000, .hold = 0.3f}},
        {"white noise", {.wave = Wave::Noise, .hold = 0.3f}},
        {"high-passed noise", {.wave = Wave::Noise, .hold = 0.3f, .highpassHz = 6000}},
        {"a click-fast attack", {.startHz = 9000, .endHz = 9000, .attack = 0.0f, .decay = 0.02f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> s = Render(OneTone(c.tone), kRate);
        EXPECT_LE(HighBandDb(s, kRate, 12000.0f), -40.0f);
    }
    // Band-limited, not muffled: a 3 kHz square keeps its third harmonic (9 kHz).
    const std::vector<float> sq =
        Render(OneTone({.wave = Wave::Square, .startHz = 3000, .endHz = 3000, .hold = 0.3f}), kRate);
    EXPECT_GT(HighBandDb(sq, kRate, 8500.0f), -15.0f);
}

TEST(SynthTest, ALoopCarriesItsRingingTailRoundToItsStart) {
    // A note struck just before the end rings on into the next pass: it is heard at the start.
    const SoundRecipe r{.tones = {Tone{.startHz = 440, .endHz = 440, .delay = 0.9f, .decay = 0.4f}},
                        .peak = 0.5f};
    const std::vector<float> loop = RenderLoop(r, kRate, 1.0f);
    ASSERT_EQ(loop.size(), static_cast<size_t>(kRate));
    EXPECT_NEAR(Peak(loop), 0.5f, 1e-5);
    EXPECT_GT(Peak(loop, 0, kRate / 10), 0.1f) << "the tail came round";
    EXPECT_LT(Peak(loop, kRate / 2, kRate * 8 / 10), 1e-4f) << "silence between tail and note";
    // Round and round it has no step: the join is like any other pair of samples.
    float biggest = 0.0f;
    for (size_t i = 1; i < loop.size(); ++i)
        biggest = std::max(biggest, std::abs(loop[i] - loop[i - 1]));
    EXPECT_LE(std::abs(loop.front() - loop.back()), biggest);
    EXPECT_TRUE(RenderLoop(r, kRate, 0.0f).empty());
    EXPECT_TRUE(RenderLoop(r, kRate, std::numeric_limits<float>::quiet_NaN()).empty());
}

TEST(VoiceMergerTest, OneVoicePerSoundAFrameTheRestMergeIntoIt) {
    VoiceMerger m;
    // Three collects and a shot in frame 5, a collect again in frame 6.
    EXPECT_EQ(m.Start(2, 5), 1);
    m.SetChannel(2, 7);
    EXPECT_EQ(m.Start(2, 5), 2);
    EXPECT_EQ(m.Start(0, 5), 1) << "another sound has its own voice";
    EXPECT_EQ(m.Start(2, 5), 3);
    EXPECT_EQ(m.Channel(2), 7) << "merged into the voice opened first";
    EXPECT_EQ(m.Start(2, 6), 1) << "a new frame opens a new voice";
    EXPECT_EQ(m.Channel(2), -1);
    // Without a frame (no game running) every start is a voice of its own.
    EXPECT_EQ(m.Start(3, -1), 1);
    EXPECT_EQ(m.Start(3, -1), 1);
    // Louder by their number, never past the cap, never quieter than one.
    EXPECT_FLOAT_EQ(MergedGain(1), 1.0f);
    EXPECT_GT(MergedGain(2), MergedGain(1));
    EXPECT_GT(MergedGain(3), MergedGain(2));
    EXPECT_FLOAT_EQ(MergedGain(50), kMergedGainCap);
    EXPECT_LT(kMergedGainCap, 3.0f) << "three stacked copies would be three times as loud";
    EXPECT_FLOAT_EQ(MergedGain(0), 1.0f);
}

TEST(LimiterTest, QuietMixesPassUnchangedAndLoudOnesStayUnderTheCeiling) {
    // A sound mixed with headroom comes out at its own level.
    const std::vector<float> shot =
        Render(OneTone({.startHz = 300, .endHz = 300, .decay = 0.2f}, 0.9f), kRate);
    std::vector<float> mixed = shot;
    for (float& x : mixed)
        x /= Limiter::kHeadroom;
    Limiter quiet(kRate);
    quiet.Process(mixed.data(), mixed.size(), 1.0f);
    for (size_t i = 0; i < shot.size(); ++i)
        ASSERT_NEAR(mixed[i], shot[i], 1e-5);

    // Four such sounds in step would go over: they are held under the ceiling, then the gain
    // comes back once the burst has passed.
    std::vector<float> burst(kRate, 0.0f);
    for (size_t i = 0; i < shot.size(); ++i)
        burst[i] = 4.0f * shot[i] / Limiter::kHeadroom;
    Limiter loud(kRate);
    loud.Process(burst.data(), burst.size() / 2, 1.0f);
    EXPECT_LT(loud.gain(), 1.0f) << "the burst turned the gain down";
    EXPECT_GT(loud.gain(), 0.95f) << "and half a second on it is nearly back";
    loud.Process(burst.data() + burst.size() / 2, burst.size() / 2, 1.0f);
    EXPECT_LE(Peak(burst), Limiter::kCeiling + 1e-6f);
    EXPECT_GT(Peak(burst), 0.9f * Limiter::kCeiling);

    // The volume scales what leaves; a bad sample is silence, not a NaN in the device.
    struct VolumeCase {
        float volume;
        float expect;
    };
    for (const VolumeCase& v : {VolumeCase{1.0f, 0.4f}, VolumeCase{0.5f, 0.2f}, VolumeCase{0.0f, 0.0f},
                                VolumeCase{7.0f, 0.4f}, VolumeCase{-1.0f, 0.0f}}) {
        float x = 0.1f; // 0.4 once made up
        Limiter l(kRate);
        l.Process(&x, 1, v.volume);
        EXPECT_NEAR(x, v.expect, 1e-6) << "volume " << v.volume;
    }
    float bad[2] = {std::numeric_limits<float>::quiet_NaN(), 0.1f};
    Limiter l(kRate);
    l.Process(bad, 2, 1.0f);
    EXPECT_EQ(bad[0], 0.0f);
    EXPECT_NEAR(bad[1], 0.4f, 1e-6);
}

} // namespace
} // namespace engine

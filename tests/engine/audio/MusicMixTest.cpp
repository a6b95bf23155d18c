// The music under the effects: a loop played round without a join, faded in and between pieces,
// turned down while effects sound and back up after, and silent at volume zero.
#include "engine/audio/MusicMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr int kRate = 44100;

std::vector<float> Tone(float hz, size_t n, float level) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = level * static_cast<float>(std::sin(6.283185307 * hz * static_cast<double>(i) / kRate));
    return s;
}

TEST(MusicMixTest, ALoopGoesRoundSampleForSampleAfterItsFadeIn) {
    MusicMix m(kRate);
    const std::vector<float> loop = Tone(441.0f, kRate / 2, 0.3f); // a whole number of cycles
    m.SetLoops({loop});
    m.Select(0);
    std::vector<float> out(kRate * 2, 0.0f);
    m.Process(out.data(), out.size(), 1.0f);
    const size_t fade = kRate / 10;
    EXPECT_LT(std::abs(out[10]), 0.05f) << "it fades in";
    for (size_t i = fade; i < out.size(); ++i)
        ASSERT_NEAR(out[i], loop[i % loop.size()], 1e-5) << "sample " << i;
}

TEST(MusicMixTest, EffectsDuckTheMusicWhichComesBackAfter) {
    MusicMix m(kRate);
    m.SetLoops({std::vector<float>(kRate, 0.2f)});
    m.Select(0);
    std::vector<float> quiet(kRate / 2, 0.0f);
    m.Process(quiet.data(), quiet.size(), 0.25f);
    EXPECT_NEAR(m.duck(), 1.0f, 1e-3) << "no effects, no ducking";
    EXPECT_NEAR(quiet.back(), 0.2f * 0.25f, 1e-4) << "added at the mix's scale";

    // A fanfare at half scale (carried at a quarter in the mix) for a fifth of a second.
    std::vector<float> burst = Tone(660.0f, kRate / 5, 0.5f * 0.25f);
    m.Process(burst.data(), burst.size(), 0.25f);
    EXPECT_LT(m.duck(), MusicMix::kDuckFloor + 0.05f);

    std::vector<float> after(kRate * 3 / 2, 0.0f);
    m.Process(after.data(), after.size(), 0.25f);
    EXPECT_GT(m.duck(), 0.97f) << "back up once the effects are gone";
    // It comes back smoothly: no jump between samples larger than a ramp's.
    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_LT(std::abs(after[i] - after[i - 1]), 1e-3f);
}

TEST(MusicMixTest, ChangingPieceFadesNoneStopsAndVolumeZeroIsSilence) {
    MusicMix m(kRate);
    m.SetLoops({std::vector<float>(kRate, 0.2f), std::vector<float>(kRate, -0.2f)});
    m.Select(0);
    std::vector<float> a(kRate / 2, 0.0f);
    m.Process(a.data(), a.size(), 1.0f);
    EXPECT_NEAR(a.back(), 0.2f, 1e-5);
    m.Select(1);
    std::vector<float> b(kRate / 2, 0.0f);
    m.Process(b.data(), b.size(), 1.0f);
    EXPECT_NEAR(b.back(), -0.2f, 1e-5) << "the new piece plays";
    for (size_t i = 1; i < b.size(); ++i)
        ASSERT_LT(std::abs(b[i] - b[i - 1]), 0.01f) << "faded, not switched, at " << i;
    m.Select(-1);
    std::vector<float> c(kRate / 2, 0.0f);
    m.Process(c.data(), c.size(), 1.0f);
    EXPECT_EQ(c.back(), 0.0f);
    m.Select(7); // no such piece: none
    m.Process(c.data(), c.size(), 1.0f);
    EXPECT_EQ(c.back(), 0.0f);

    m.Select(0);
    m.SetVolume(0.0f);
    std::vector<float> d(kRate / 2, 0.0f);
    m.Process(d.data(), d.size(), 1.0f);
    EXPECT_EQ(*std::max_element(d.begin(), d.end()), 0.0f);
}

} // namespace
} // namespace engine

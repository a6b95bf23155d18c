// The game's sound list: the ids the game asks for, each recipe rendering a clean buffer (nothing
// loud above 12 kHz), the music loops joining without a click, and the loudest moment of play (a
// storm of pops, rapid shots and every jingle at once, over the music) mixed as the device mixes
// it, with its voice and per-frame limits and merged starts: it never reaches the mixer's clamp
// and leaves the limiter under full scale.
#include "game/core/GameSounds.h"

#include "engine/audio/Audio.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = engine::Audio::kSampleRate;

TEST(GameSoundsTest, TheGameListsEverySoundItAsksForAndTheEngineHasTheList) {
    const std::set<std::string> want = {"shot", "take",  "collect",     "disperse", "prone", "fall_apart",
                                        "turn", "click", "stage_clear", "win",      "lose",  "start"};
    std::set<std::string> got;
    for (const engine::SoundDef& d : GameSounds::List())
        EXPECT_TRUE(got.insert(d.id).second) << "listed twice: " << d.id;
    EXPECT_EQ(got, want);
    ASSERT_EQ(engine::Audio::Sounds().size(), GameSounds::List().size()) << "registered at start-up";
    std::set<std::string> music;
    for (const engine::MusicDef& d : GameSounds::MusicList())
        music.insert(d.id);
    EXPECT_EQ(music, (std::set<std::string>{GameSounds::music_start, GameSounds::music_play}));
}

TEST(GameSoundsTest, EveryRenderedSoundAndLoopKeepsItsTopBandFortyDecibelsDown) {
    const engine::SoundBank bank(GameSounds::List(), kRate, GameSounds::MusicList());
    for (size_t i = 0; i < bank.size(); ++i) {
        const int index = static_cast<int>(i);
        for (int v = 0; v < bank.Variants(index); ++v) {
            SCOPED_TRACE(bank.def(index).id + " variant " + std::to_string(v));
            EXPECT_LE(engine::HighBandDb(bank.Samples(index, v), kRate, 12000.0f), -40.0f);
        }
    }
    ASSERT_EQ(bank.musicCount(), GameSounds::MusicList().size());
    for (size_t i = 0; i < bank.musicCount(); ++i) {
        SCOPED_TRACE(bank.musicDef(static_cast<int>(i)).id);
        EXPECT_LE(engine::HighBandDb(bank.MusicSamples(static_cast<int>(i)), kRate, 12000.0f), -40.0f);
    }
}

/// Root mean square of `n` samples of `s` from `from`, going round the end.
float Rms(const std::vector<float>& s, size_t from, size_t n) {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = s[(from + i) % s.size()];
        sum += x * x;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

TEST(GameSoundsTest, TheMusicLoopsAreShortNeverSilentAndJoinNoLouderThanTheirBody) {
    const engine::SoundBank bank({}, kRate, GameSounds::MusicList());
    for (size_t i = 0; i < bank.musicCount(); ++i) {
        const std::vector<float>& loop = bank.MusicSamples(static_cast<int>(i));
        SCOPED_TRACE(bank.musicDef(static_cast<int>(i)).id);
        ASSERT_GT(loop.size(), static_cast<size_t>(4 * kRate));
        EXPECT_LT(loop.size(), static_cast<size_t>(20 * kRate)) << "a short loop";
        // Every 50 ms of it sounds (the start screen was 43 % silence without music).
        const size_t window = kRate / 20;
        float loudest = 0.0f, quietest = 1.0f;
        for (size_t at = 0; at + window <= loop.size(); at += window / 2) {
            const float r = Rms(loop, at, window);
            loudest = std::max(loudest, r);
            quietest = std::min(quietest, r);
        }
        EXPECT_GT(quietest, 0.003f) << "a silent stretch";
        // The 50 ms across the join are no louder than the loudest 50 ms of the body, and its step
        // no larger than the largest step in the body.
        EXPECT_LE(Rms(loop, loop.size() - window / 2, window), loudest);
        float step = 0.0f;
        for (size_t k = 1; k < loop.size(); ++k)
            step = std::max(step, std::abs(loop[k] - loop[k - 1]));
        EXPECT_LE(std::abs(loop.front() - loop.back()), step);
    }
}

TEST(GameSoundsTest, EveryRecipeRendersItsLengthInRangeWithoutNaN) {
    const engine::SoundBank bank(GameSounds::List(), kRate);
    for (size_t i = 0; i < bank.size(); ++i) {
        const int index = static_cast<int>(i);
        const engine::SoundDef& def = bank.def(index);
        SCOPED_TRACE(def.id);
        const size_t expected = static_cast<size_t>(std::ceil(engine::RecipeLength(def.recipe) * kRate));
        EXPECT_GT(expected, static_cast<size_t>(0.01 * kRate));
        EXPECT_LT(expected, static_cast<size_t>(2.5 * kRate)) << "a sound effect, not a tune";
        EXPECT_EQ(bank.Variants(index), std::max(def.variants, 1));
        for (int v = 0; v < bank.Variants(index); ++v) {
            const std::vector<float>& s = bank.Samples(index, v);
            ASSERT_EQ(s.size(), expected) << "variant " << v;
            float peak = 0.0f;
            for (float x : s) {
                ASSERT_TRUE(std::isfinite(x));
                ASSERT_LE(std::abs(x), 1.0f);
                peak = std::max(peak, std::abs(x));
            }
            EXPECT_NEAR(peak, def.recipe.peak, 1e-4) << "variant " << v << " at its level";
            EXPECT_GT(peak, 0.05f) << "audible";
        }
    }
    EXPECT_EQ(bank.Variants(bank.Find("take")), GameSounds::kTakeSteps);
    EXPECT_GE(bank.Variants(bank.Find("collect")), 4) << "one per colour";
}

/// Mixes asks the way the device does: each sound has its voices (a new one past them stops the
/// oldest), at most perFrame starts in a frame merged into one voice, every voice at 1/headroom.
class StormMix {
public:
    explicit StormMix(const engine::SoundBank& bank, double seconds)
        : bank_(bank), out_(static_cast<size_t>(seconds * kRate), 0.0f), voices_(bank.size()) {}

    /// `asks` asks for sound `id` in frame `frame` (60 frames a second).
    void Ask(int frame, const std::string& id, int asks, int variant = 0) {
        const int index = bank_.Find(id);
        ASSERT_GE(index, 0) << id;
        const engine::SoundDef& def = bank_.def(index);
        // The starts of one frame merge into one voice, a little louder for each.
        const int starts = def.perFrame > 0 ? std::min(asks, def.perFrame) : asks;
        const float gain = engine::MergedGain(starts);
        const size_t now = static_cast<size_t>(frame) * kRate / 60;
        if (starts > 0) {
            auto& playing = voices_[static_cast<size_t>(index)];
            std::erase_if(playing, [&](const Voice& v) { return v.end <= now; });
            if (static_cast<int>(playing.size()) >= std::max(def.voices, 1)) {
                Stop(playing.front(), now);
                playing.erase(playing.begin());
            }
            const std::vector<float>& s = bank_.Samples(index, variant);
            playing.push_back({&s, now, now + s.size(), gain});
            Start(playing.back());
        }
    }
    std::vector<float>& samples() { return out_; }

private:
    struct Voice {
        const std::vector<float>* s;
        size_t start, end;
        float gain;
    };
    void Start(const Voice& v) {
        for (size_t t = v.start; t < std::min(v.end, out_.size()); ++t)
            out_[t] += v.gain * (*v.s)[t - v.start] / engine::Limiter::kHeadroom;
    }
    void Stop(const Voice& v, size_t now) { // takes back what it would have played from now on
        for (size_t t = now; t < std::min(v.end, out_.size()); ++t)
            out_[t] -= v.gain * (*v.s)[t - v.start] / engine::Limiter::kHeadroom;
    }
    const engine::SoundBank& bank_;
    std::vector<float> out_;
    std::vector<std::vector<Voice>> voices_;
};

TEST(GameSoundsTest, TheLoudestMomentOfPlayNeverClips) {
    const engine::SoundBank bank(GameSounds::List(), kRate, GameSounds::MusicList());
    StormMix mix(bank, 2.0);
    // Half a second in which a spine goes: fifty balls arrive every frame, ten shots a second that
    // take many balls, parts dispersing, both enemies falling apart, and every other sound on top.
    for (int frame = 0; frame < 30; ++frame) {
        mix.Ask(frame, "collect", 50, frame % 4);
        if (frame % 6 == 0) {
            mix.Ask(frame, "shot", 1);
            mix.Ask(frame, "take", 1, GameSounds::kTakeSteps - 1);
        }
        if (frame % 10 == 0) {
            mix.Ask(frame, "disperse", 5);
            mix.Ask(frame, "fall_apart", 2);
        }
    }
    for (const char* id : {"prone", "turn", "click", "stage_clear", "win", "lose"})
        mix.Ask(0, id, 1);

    std::vector<float>& s = mix.samples();
    // The play music under it all at full level, not ducked.
    const std::vector<float>& music = bank.MusicSamples(1);
    ASSERT_FALSE(music.empty());
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += music[i % music.size()] / engine::Limiter::kHeadroom;
    float sum = 0.0f;
    for (float x : s)
        sum = std::max(sum, std::abs(x));
    EXPECT_LE(sum, 1.0f) << "the mixer's own clamp would cut the waveform";
    EXPECT_GT(sum * engine::Limiter::kHeadroom, 1.0f) << "the storm is loud: without the limiter it clips";

    engine::Limiter limiter(kRate);
    limiter.Process(s.data(), s.size(), 1.0f);
    for (float x : s) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::abs(x), engine::Limiter::kCeiling + 1e-6f);
    }
}

} // namespace

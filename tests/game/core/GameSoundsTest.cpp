// The game's sound list: the ids the game asks for, each recipe rendering a clean buffer, and the
// loudest moment of play (a storm of pops, rapid shots and every jingle at once) mixed as the
// device mixes it, with its voice and per-frame limits: it never reaches the mixer's clamp and
// leaves the limiter under full scale.
#include "game/core/GameSounds.h"

#include "engine/audio/Audio.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = engine::Audio::kSampleRate;

TEST(GameSoundsTest, TheGameListsEverySoundItAsksForAndTheEngineHasTheList) {
    const std::set<std::string> want = {"shot", "take",    "collect", "disperse",    "prone", "fall_apart",
                                        "turn", "blocked", "click",   "stage_clear", "win",   "lose"};
    std::set<std::string> got;
    for (const engine::SoundDef& d : GameSounds::List())
        EXPECT_TRUE(got.insert(d.id).second) << "listed twice: " << d.id;
    EXPECT_EQ(got, want);
    ASSERT_EQ(engine::Audio::Sounds().size(), GameSounds::List().size()) << "registered at start-up";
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
/// oldest), at most perFrame starts in a frame, every voice at 1/headroom.
class StormMix {
public:
    explicit StormMix(const engine::SoundBank& bank, double seconds)
        : bank_(bank), out_(static_cast<size_t>(seconds * kRate), 0.0f), voices_(bank.size()) {}

    /// `asks` asks for sound `id` in frame `frame` (60 frames a second).
    void Ask(int frame, const std::string& id, int asks, int variant = 0) {
        const int index = bank_.Find(id);
        ASSERT_GE(index, 0) << id;
        const engine::SoundDef& def = bank_.def(index);
        const int starts = def.perFrame > 0 ? std::min(asks, def.perFrame) : asks;
        const size_t now = static_cast<size_t>(frame) * kRate / 60;
        for (int k = 0; k < starts; ++k) {
            auto& playing = voices_[static_cast<size_t>(index)];
            std::erase_if(playing, [&](const Voice& v) { return v.end <= now; });
            if (static_cast<int>(playing.size()) >= std::max(def.voices, 1)) {
                Stop(playing.front(), now);
                playing.erase(playing.begin());
            }
            const std::vector<float>& s = bank_.Samples(index, variant + k);
            playing.push_back({&s, now, now + s.size()});
            Start(playing.back());
        }
    }
    std::vector<float>& samples() { return out_; }

private:
    struct Voice {
        const std::vector<float>* s;
        size_t start, end;
    };
    void Start(const Voice& v) {
        for (size_t t = v.start; t < std::min(v.end, out_.size()); ++t)
            out_[t] += (*v.s)[t - v.start] / engine::Limiter::kHeadroom;
    }
    void Stop(const Voice& v, size_t now) { // takes back what it would have played from now on
        for (size_t t = now; t < std::min(v.end, out_.size()); ++t)
            out_[t] -= (*v.s)[t - v.start] / engine::Limiter::kHeadroom;
    }
    const engine::SoundBank& bank_;
    std::vector<float> out_;
    std::vector<std::vector<Voice>> voices_;
};

TEST(GameSoundsTest, TheLoudestMomentOfPlayNeverClips) {
    const engine::SoundBank bank(GameSounds::List(), kRate);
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

// The sound service: every ask is a "sound" event (muted or not, device or none), a sound that
// comes by the dozen is capped per frame in a way that gives the same trace in every new game,
// and without a usable device there is one warning and silence.
#include "engine/audio/Audio.h"
#include "engine/object/World.h"
#include "tests/support/EventLog.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Audio is used through static calls, so its settings outlive a test. The fixture swaps in a
// two-sound list and puts the old one back afterwards.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the list is replaced, or TearDown would restore the test sounds. Only pop
        // gets a perFrame cap.
        saved_ = Audio::Sounds();
        Audio::SetSounds({SoundDef{.id = "pop", .recipe = {.tones = {Tone{.decay = 0.05f}}}, .perFrame = 3},
                          SoundDef{.id = "boom", .recipe = {.tones = {Tone{.decay = 0.2f}}}}});
        Audio::SetMuted(false);
        log_.emplace();
    }
    // The event log ends first, so nothing done while closing and resetting Audio is recorded in
    // it.
    void TearDown() override {
        log_.reset();
        Audio::Close();
        Audio::SetMuted(false);
        Audio::SetVolume(100);
        Audio::SetSounds(saved_);
    }
    // The namespace is needed: a plain Count here would find this member instead of the helper.
    int Count(const std::string& id) const { return testing_support::Count(log_->Sounds(), id); }
    std::vector<testing_support::AskedSound> Asked() const { return log_->Sounds(); }

private:
    std::vector<SoundDef> saved_;
    std::optional<testing_support::EventLog> log_;
};

TEST_F(AudioTest, AsksAreEventsWithTheirVariantAndASoundIsCappedPerFrame) {
    World world;
    world.Frame(1.0f / 60.0f);
    std::vector<bool> popped;
    // The index is passed as the variant, so the three accepted asks carry 0, 1 and 2.
    for (int i = 0; i < 5; ++i)
        popped.push_back(Audio::Play("pop", i));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Audio::Play("boom")) << "a sound without a cap always starts";
    EXPECT_EQ(popped, (std::vector<bool>{true, true, true, false, false}));
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(Audio::Play("pop")) << "a new frame, a new count";

    const std::vector<testing_support::AskedSound> asked = Asked();
    // Three pops, five booms and the pop of the next frame; the two refused pops leave no event.
    // That puts the first boom at index 3.
    ASSERT_EQ(asked.size(), 3u + 5u + 1u);
    EXPECT_EQ(asked[0].id, "pop");
    EXPECT_EQ(asked[2].variant, 2);
    EXPECT_EQ(asked[3].id, "boom");
    EXPECT_EQ(asked[3].variant, 0);
    EXPECT_EQ(asked.back().frame, asked.front().frame + 1);
}

TEST_F(AudioTest, EveryNewGameCountsAfreshSoTheSameScriptGivesTheSameTrace) {
    // The same frame number in a second World (possibly at the same address) is a new frame.
    for (int run = 0; run < 2; ++run) {
        auto world = std::make_unique<World>();
        for (int i = 0; i < 4; ++i)
            world->Frame(1.0f / 60.0f);
        for (int i = 0; i < 4; ++i)
            Audio::Play("pop");
    }
    // The cap lets three of four asks through in each run, so 2 x 3 = 6. Had the second run
    // carried on the first one's count, the total would be 3.
    EXPECT_EQ(Count("pop"), 6);
}

TEST_F(AudioTest, UnknownIdsWarnOnceAndAreStillEvents) {
    testing_support::LogCapture log;
    Audio::Play("pwe");
    Audio::Play("pwe");
    Audio::Play("pow");
    EXPECT_EQ(log.CountContaining("sound \"pwe\" is not in the sound list"), 1);
    EXPECT_EQ(log.CountContaining("sound \"pow\""), 1);
    EXPECT_EQ(Count("pwe"), 2);
}

TEST_F(AudioTest, MutedAsksAreStillEventsAndTheVolumeStaysInRange) {
    Audio::SetMuted(true);
    // The result tells whether the ask was accepted, not whether it can be heard.
    EXPECT_TRUE(Audio::Play("boom"));
    EXPECT_EQ(Count("boom"), 1);
    EXPECT_FALSE(Audio::IsOpen()) << "nothing here opened a device";
    // Pairs of the value set and the value read back; -5 is held at 0 and 250 at 100.
    const std::pair<int, int> volumes[] = {{0, 0}, {40, 40}, {100, 100}, {-5, 0}, {250, 100}};
    for (const auto& [set, got] : volumes) {
        Audio::SetVolume(set);
        EXPECT_EQ(Audio::Volume(), got) << "set " << set;
    }
}

TEST_F(AudioTest, WithoutAUsableDeviceOneWarningAndTheAsksGoOnAsEvents) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned; after that, before is only
    // compared with null.
    const std::string previous = before != nullptr ? before : "";
    // Set before Open, since SDL takes the driver's name from the environment when its audio
    // starts.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing_support::LogCapture log;
    EXPECT_FALSE(Audio::Open());
    EXPECT_FALSE(Audio::IsOpen());
    EXPECT_TRUE(Audio::Play("boom"));
    EXPECT_EQ(Count("boom"), 1);
    // Counted after Play, so an ask following the failed Open must not warn again.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log.CountContaining("no audio device"), 1);
    EXPECT_EQ(log.CountContaining("without sound"), 1);
    // A variable that was not set is removed again rather than left behind as an empty string.
    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace engine

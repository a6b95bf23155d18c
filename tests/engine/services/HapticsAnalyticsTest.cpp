/*
 * Checks the pulse and rumble counters of Haptics and the initialisation counter of Analytics. A
 * pulse adds one to its own count and calls the rumble sink if there is one, whose return value is
 * added to the rumble count. This state outlives a single test, so the haptics fixture clears it
 * before and after each test and the analytics test resets it itself.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"

namespace engine {
namespace {

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Haptics::SetRumbleSink({});
        Haptics::ResetCounters();
    }
    void TearDown() override {
        // A test's sink may hold references to its local variables, so it must not stay installed
        // once the test is over.
        Haptics::SetRumbleSink({});
        Haptics::ResetCounters();
    }
};

TEST_F(HapticsTest, WithoutAControllerAPulseIsCountedAndNothingRumbles) {
    Haptics::SoftImpact();
    Haptics::SoftImpact();
    EXPECT_EQ(Haptics::SoftImpactCount(), 2);
    EXPECT_EQ(Haptics::RumbleCount(), 0);
}

TEST_F(HapticsTest, ConnectedControllersEachGetOneSoftRumblePerPulse) {
    std::vector<std::tuple<float, float, std::uint32_t>> calls;
    Haptics::SetRumbleSink([&](float low, float high, std::uint32_t ms) {
        calls.emplace_back(low, high, ms);
        return 2; // two controllers took it
    });
    Haptics::SoftImpact();
    ASSERT_EQ(calls.size(), 1u);
    const auto [low, high, ms] = calls[0];
    // Soft: well under full strength and short.
    EXPECT_GT(low, 0.0f);
    EXPECT_LE(low, 0.5f);
    EXPECT_LE(high, low);
    EXPECT_GT(ms, 0u);
    EXPECT_LE(ms, 100u);
    EXPECT_EQ(Haptics::SoftImpactCount(), 1);
    EXPECT_EQ(Haptics::RumbleCount(), 2);
    // Unplugged again: back to nothing.
    Haptics::SetRumbleSink({});
    Haptics::SoftImpact();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(Haptics::SoftImpactCount(), 2);
}

TEST(AnalyticsTest, InitialisationIsCounted) {
    Analytics::ResetForTests();
    EXPECT_FALSE(Analytics::IsInitialized());
    Analytics::Initialize();
    EXPECT_TRUE(Analytics::IsInitialized());
    EXPECT_EQ(Analytics::InitializeCount(), 1);
    // A repeated call is counted too, not ignored, so a double start shows up as 2.
    Analytics::Initialize();
    EXPECT_EQ(Analytics::InitializeCount(), 2);
    Analytics::ResetForTests();
}

} // namespace
} // namespace engine

// Members that belong to a component's life in the scene: a copy starts them afresh, an
// assignment leaves them alone, and the settings beside them copy as usual.
#include "engine/object/RuntimeOnly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::RuntimeOnly;

namespace {

struct Settings {
    float speed = 1.0f;
    RuntimeOnly<int, -1> slot;
    RuntimeOnly<std::vector<std::string>> listeners;
};

TEST(RuntimeOnlyTest, ACopyTakesTheSettingsAndStartsTheRestAfresh) {
    Settings original;
    original.speed = 3.0f;
    original.slot = 7;
    original.listeners.push_back("Player.OnClick");

    const Settings copy = original;
    EXPECT_EQ(copy.speed, 3.0f);
    EXPECT_EQ(static_cast<const int&>(copy.slot), -1);
    EXPECT_TRUE(copy.listeners.empty());

    Settings assigned;
    assigned.slot = 2;
    assigned.listeners.push_back("Hud.Refresh");
    assigned = original;
    EXPECT_EQ(assigned.speed, 3.0f);
    EXPECT_EQ(static_cast<const int&>(assigned.slot), 2);
    EXPECT_EQ(assigned.listeners, std::vector<std::string>{"Hud.Refresh"});

    // The original keeps its own.
    EXPECT_EQ(static_cast<const int&>(original.slot), 7);
    EXPECT_EQ(original.listeners.size(), 1u);
}

TEST(RuntimeOnlyTest, AValueReadsAndWritesAsWhatItHolds) {
    RuntimeOnly<int, -1> slot;
    EXPECT_LT(slot, 0);
    slot = 4;
    ++slot;
    const int now = slot;
    EXPECT_EQ(now, 5);
    RuntimeOnly<bool> hovered;
    EXPECT_FALSE(hovered);
    hovered = true;
    EXPECT_TRUE(hovered);
}

} // namespace

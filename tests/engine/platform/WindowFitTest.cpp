// A window opened without a size: 16:9, fitted to the display.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Window.h"

namespace engine {
namespace {

TEST(WindowTest, ADefaultWindowIsSixteenByNineAndFitsItsDisplay) {
    struct Fit {
        glm::ivec2 usable;
        glm::ivec2 want;
    };
    const Fit cases[] = {
        {{800, 600}, {680, 382}},     // a small display: width-bound
        {{800, 560}, {680, 382}},     // with a panel
        {{1920, 1040}, {1570, 884}},  // height-bound
        {{3840, 2160}, {3264, 1836}}, // 85 % either way
        {{1080, 1920}, {918, 516}},   // a portrait display
        {{100, 100}, {320, 180}},     // never smaller than this
    };
    for (const Fit& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable.x) + "x" + std::to_string(c.usable.y));
        const glm::ivec2 got = FitWindowToDisplay(c.usable);
        EXPECT_EQ(got, c.want);
        if (c.usable.x >= 320) {
            EXPECT_LE(got.x, c.usable.x);
            EXPECT_LE(got.y, c.usable.y);
        }
        EXPECT_NEAR(static_cast<float>(got.x) / static_cast<float>(got.y), 16.0f / 9.0f, 0.01f);
    }
}

} // namespace
} // namespace engine

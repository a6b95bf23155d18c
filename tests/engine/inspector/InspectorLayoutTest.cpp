// The inspector's windows at first sight: inside the screen, apart from each other, and with text
// that grows with a large screen, in landscape and portrait alike.
#include "engine/inspector/Inspector.h"

#include <gtest/gtest.h>

#include <string>

using engine::Vec2;
using engine::inspector::InspectorLayout;
using engine::inspector::LayOutInspector;

namespace {

bool Overlap(const InspectorLayout::Box& a, const InspectorLayout::Box& b) {
    return a.pos.x < b.pos.x + b.size.x && b.pos.x < a.pos.x + a.size.x && a.pos.y < b.pos.y + b.size.y &&
           b.pos.y < a.pos.y + a.size.y;
}

TEST(InspectorLayoutTest, WindowsStayInsideTheScreenApartAndScaleWithIt) {
    struct Case {
        Vec2 screen;
        float scale;
    };
    const Case cases[] = {{{640, 480}, 1.0f},   {{1280, 720}, 1.0f}, {{1920, 1080}, 1.5f},
                          {{3840, 2160}, 3.0f}, {{480, 800}, 1.0f},  {{720, 1280}, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.screen.x)) + "x" +
                     std::to_string(static_cast<int>(c.screen.y)));
        const InspectorLayout l = LayOutInspector(c.screen);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        const InspectorLayout::Box boxes[] = {l.scene, l.object, l.frames};
        for (const auto& b : boxes) {
            EXPECT_GE(b.pos.x, 0.0f);
            EXPECT_GE(b.pos.y, 0.0f);
            EXPECT_LE(b.pos.x + b.size.x, c.screen.x);
            EXPECT_LE(b.pos.y + b.size.y, c.screen.y);
            // Wide and tall enough for a line of a field name and its value.
            EXPECT_GE(b.size.x, 200.0f * l.scale);
            EXPECT_GE(b.size.y, 80.0f * l.scale);
        }
        EXPECT_FALSE(Overlap(l.scene, l.object));
        EXPECT_FALSE(Overlap(l.scene, l.frames));
        EXPECT_FALSE(Overlap(l.object, l.frames));
    }
}

} // namespace

/*
 * Gives each of the four colours a shape and, in high contrast, a substitute colour, then hands
 * the result to the renderer. Apply pairs Shown with ShapeOf to make one mark per table entry;
 * with the aid off it still calls Set, but with an empty list.
 */
#include "game/core/ColourAidLook.h"

namespace Helper::ColourAidLook {

engine::MarkShape ShapeOf(ColorEeum color) {
    switch (color) {
    case ColorEeum::Red:
        return engine::MarkShape::Dot;
    case ColorEeum::Blue:
        return engine::MarkShape::Bar;
    case ColorEeum::Green:
        return engine::MarkShape::Ring;
    case ColorEeum::Pink:
        return engine::MarkShape::Cross;
    }
    return engine::MarkShape::None;
}

const char* Picture(ColorEeum color) {
    switch (color) {
    case ColorEeum::Red:
        return "Marks/Dot";
    case ColorEeum::Blue:
        return "Marks/Bar";
    case ColorEeum::Green:
        return "Marks/Ring";
    case ColorEeum::Pink:
        return "Marks/Cross";
    }
    return "";
}

engine::Color Shown(ColorEeum color, engine::Color gameColour, engine::ColourAid aid) {
    if (aid != engine::ColourAid::ShapesHighContrast) {
        return gameColour;
    }
    const engine::Color c = kHighContrast[static_cast<size_t>(color)];
    // Only the hue is replaced: the alpha stays the caller's, so a half-faded thing remains half
    // faded.
    return engine::Color(c.x, c.y, c.z, gameColour.w);
}

void Apply(engine::ColourAid aid, const std::vector<engine::Color>& gameColours) {
    std::vector<engine::ColourMark> marks;
    if (aid != engine::ColourAid::Off) {
        // The index is the colour, so entry 2 must be Green; a shorter table yields fewer marks.
        for (size_t i = 0; i < gameColours.size() && i < 4; ++i) {
            const auto c = static_cast<ColorEeum>(i);
            marks.push_back({gameColours[i], Shown(c, gameColours[i], aid), ShapeOf(c)});
        }
    }
    engine::ColourMarks::Set(std::move(marks));
}

} // namespace Helper::ColourAidLook

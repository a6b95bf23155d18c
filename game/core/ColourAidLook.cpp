#include "game/core/ColourAidLook.h"

namespace Helper::ColourAidLook {

engine::BallShape ShapeOf(ColorEeum color) {
    switch (color) {
    case ColorEeum::Red:
        return engine::BallShape::Dot;
    case ColorEeum::Blue:
        return engine::BallShape::Bar;
    case ColorEeum::Green:
        return engine::BallShape::Ring;
    case ColorEeum::Pink:
        return engine::BallShape::Cross;
    }
    return engine::BallShape::None;
}

const char* Glyph(ColorEeum color) {
    switch (color) {
    case ColorEeum::Red:
        return "\u25CF"; // black circle
    case ColorEeum::Blue:
        return "\u25AC"; // black rectangle
    case ColorEeum::Green:
        return "\u25CB"; // white circle
    case ColorEeum::Pink:
        return "\u271A"; // heavy greek cross
    }
    return "";
}

engine::Color Shown(ColorEeum color, engine::Color gameColour, engine::ColourAid aid) {
    if (aid != engine::ColourAid::ShapesHighContrast) {
        return gameColour;
    }
    const engine::Color c = kHighContrast[static_cast<size_t>(color)];
    return engine::Color(c.x, c.y, c.z, gameColour.w);
}

void Apply(engine::ColourAid aid, const std::vector<engine::Color>& gameColours) {
    std::vector<engine::ColourMark> marks;
    if (aid != engine::ColourAid::Off) {
        for (size_t i = 0; i < gameColours.size() && i < 4; ++i) {
            const auto c = static_cast<ColorEeum>(i);
            marks.push_back({gameColours[i], Shown(c, gameColours[i], aid), ShapeOf(c)});
        }
    }
    engine::ColourMarks::Set(std::move(marks));
}

} // namespace Helper::ColourAidLook

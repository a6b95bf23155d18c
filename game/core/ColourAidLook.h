#pragma once
// The colour aid's look: a shape for each colour, the same on balls (the renderer draws it),
// barrels and the colour buttons, and a palette that keeps the four colours apart for the three
// kinds of colour blindness and in grey scale. Purely visual: it changes nothing in the game.
#include "game/core/Enums.h"

#include "engine/math/Math.h"
#include "engine/render/ColourMarks.h"
#include "engine/resources/Settings.h"

#include <array>
#include <vector>

namespace Helper::ColourAidLook {

/// Red, Blue, Green, Pink in high contrast: apart by lightness (grey scale) and by hue for
/// protanopia, deuteranopia and tritanopia.
inline constexpr std::array<engine::Color, 4> kHighContrast = {
    engine::Color(0.6f, 0.15f, 0.15f, 1.0f), engine::Color(0.0f, 0.0f, 0.6f, 1.0f),
    engine::Color(0.2f, 0.9f, 0.0f, 1.0f), engine::Color(1.0f, 0.7f, 0.9f, 1.0f)};

/// Red a dot, Blue a bar, Green a ring, Pink a cross.
engine::MarkShape ShapeOf(ColorEeum color);
/// The same shape as a picture for the UI (a resource path: white on transparent, to be tinted).
const char* Picture(ColorEeum color);

/// The colour a thing of `color` shows with this aid (`gameColour` without the palette).
engine::Color Shown(ColorEeum color, engine::Color gameColour, engine::ColourAid aid);

/// Fills the renderer's colour marks for this aid and the game's four colours (none when off).
void Apply(engine::ColourAid aid, const std::vector<engine::Color>& gameColours);

} // namespace Helper::ColourAidLook

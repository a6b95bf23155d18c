#pragma once
// Colour marks: a table the game fills from its colour aid setting. A ball whose material colour
// is in the table is drawn in the table's colour (a palette that stays apart for colour-blind
// eyes) with the table's shape on it; a mesh of that colour takes the colour only. The shape
// travels to the ball shader in the colour's alpha, which balls otherwise do not use. An empty
// table (the default) changes nothing.
#include "engine/math/Math.h"

#include <vector>

namespace engine {

/// The marks a ball can carry, drawn dark or light over the ball's face as seen.
enum class BallShape { None = 0, Dot = 1, Bar = 2, Ring = 3, Cross = 4 };

struct ColourMark {
    Color from{1.0f}; ///< the material colour (rgb) it applies to
    Color to{1.0f};   ///< the colour drawn instead
    BallShape shape = BallShape::None;
};

class ColourMarks {
public:
    static void Set(std::vector<ColourMark> marks);
    static const std::vector<ColourMark>& Get();
    /// The mark of a material colour (rgb within 1/512 each), or null.
    static const ColourMark* Find(const Color& material);
    /// The alpha a ball's colour carries for a shape (1 for none), and back.
    static float ShapeAlpha(BallShape shape) { return 1.0f - static_cast<float>(shape) / 16.0f; }
    static BallShape AlphaShape(float alpha);
};

} // namespace engine

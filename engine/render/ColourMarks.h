#pragma once
// Colour marks: a table the game fills from its colour aid setting. A ball or a mesh whose
// material colour is in the table is drawn in the table's colour (a palette that stays apart for
// colour-blind eyes) with the table's shape on it: on a ball one shape on the face it shows, on a
// mesh a row of them along its length (MeshInstance::mark). The shape travels to the ball shader
// in the colour's alpha, which balls otherwise do not use. An empty table (the default) changes
// nothing.
#include "engine/math/Math.h"

#include <vector>

namespace engine {

/// The marks a ball or a mesh can carry, drawn dark on light colours and light on dark ones.
enum class MarkShape { None = 0, Dot = 1, Bar = 2, Ring = 3, Cross = 4 };

struct ColourMark {
    Color from{1.0f}; ///< the material colour (rgb) it applies to
    Color to{1.0f};   ///< the colour drawn instead
    MarkShape shape = MarkShape::None;
};

class ColourMarks {
public:
    static void Set(std::vector<ColourMark> marks);
    static const std::vector<ColourMark>& Get();
    /// The mark of a material colour (rgb within 1/512 each), or null.
    static const ColourMark* Find(const Color& material);
    /// The alpha a ball's colour carries for a shape (1 for none), and back.
    static float ShapeAlpha(MarkShape shape) { return 1.0f - static_cast<float>(shape) / 16.0f; }
    static MarkShape AlphaShape(float alpha);

    /// How far q (in the shape's unit disc: x right or along, y up or across) lies from the
    /// shape's outline, negative inside; the shaders draw the same shapes. None is nowhere.
    static float Distance(MarkShape shape, Vec2 q);
    /// The colour a mark takes over `base`: dark on light colours, light on dark ones (the
    /// stronger contrast), as the shaders draw it.
    static Color Ink(const Color& base);
};

} // namespace engine

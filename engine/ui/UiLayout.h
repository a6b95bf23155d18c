#pragma once
// The drawn graphics of the enabled canvases, laid out in screen pixels, in draw order (the
// first is at the bottom). Both hit testing and drawing walk this one list, so what is hit is
// what is seen on top. A node below a canvas that carries a canvas of its own belongs to that
// canvas only.
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace engine::ui {

struct LaidOutGraphic {
    Graphic* graphic = nullptr; ///< valid for the current call only
    Rect rect;
    float scale = 1.0f; ///< pixels per unit of its canvas (font sizes, outlines)
};

/// Appends every enabled graphic of an active object below the current World's enabled canvases.
void CollectGraphics(std::vector<LaidOutGraphic>& out);

} // namespace engine::ui

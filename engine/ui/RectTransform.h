#pragma once
// Layout of UI nodes in screen pixels (origin bottom-left). A node's rectangle is placed inside
// its parent's rectangle by its RectTransform; a node without one fills its parent's rectangle;
// a Canvas node's rectangle is the whole screen (engine::Input::screenSize()), so layouts follow
// a resize. Offsets and sizes are in the canvas's units (engine/ui/Canvas.h), rectangles that
// come out are in pixels. The node's Transform position, rotation and scale play no part in UI layout.
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine::ui {

/// An axis-aligned rectangle in screen pixels.
struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    /// Half-open: the left and bottom edges are inside, the right and top edges are not, so two
    /// rectangles that share an edge never both contain a point on it.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    /// Corners of the anchor box, as fractions (0..1) of the parent rectangle.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// Pixels from the anchor box's reference point (placed by the pivot) to the pivot.
    Vec2 anchoredPosition{0.0f};
    /// Pixels added to the anchor box's size (the plain size when both anchors coincide).
    Vec2 sizeDelta{100.0f, 100.0f};
    /// The point of the rectangle that stays put, as fractions of its size.
    Vec2 pivot{0.5f, 0.5f};

    void Fields(FieldVisitor& v) override;

    /// This node's rectangle inside a parent rectangle, its offsets and size in units of `scale`
    /// pixels (its canvas's scale factor).
    Rect RectIn(const Rect& parent, float scale = 1.0f) const;

    /// Corner offsets from the anchor box: lower-left and upper-right, in pixels.
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.0f) - pivot); }
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    /// Anchors on both corners of the parent with zero offsets: fills the parent.
    void Stretch();
};

/// The screen rectangle of a UI node: laid out from the nearest Canvas above it (or itself).
/// A node under no canvas is laid out in the screen rectangle from its top ancestor down.
Rect ScreenRect(Transform node);

/// Pixels per layout unit for a node: the scale factor of the nearest Canvas above it (or on
/// it), 1 under no canvas.
float CanvasScale(Transform node);

/// The whole screen, (0, 0) to engine::Input::screenSize().
Rect ScreenBounds();

} // namespace engine::ui

#pragma once
// The root of a screen-space UI: its rectangle is the whole screen. The game's UI root is the
// object tagged "UIRoot" with a Canvas on it. Every enabled canvas draws and takes pointer input;
// canvases are ordered by sortingOrder (higher on top), then by the order they were enabled.
// Below a canvas, later siblings draw over and hit before earlier ones.
//
// Scale: a canvas with a reference resolution lays its nodes out in units of that resolution.
// One unit is ScaleFactor() pixels, taken from the window's shorter side against the reference's
// shorter side (so a portrait window scales like a landscape one): a 1280x720 reference in a
// 3840x2160 window draws everything three times as large, in 480x800 two thirds as large. The
// pixel offsets and sizes of RectTransforms, font sizes and outlines all scale; anchors do not.
// Without a reference resolution a unit is a pixel.
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine::ui {

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    int sortingOrder = 0;
    /// The window size the layout was made for; zero: no scaling (a unit is a pixel).
    Vec2 referenceResolution{0.0f};

    void Fields(FieldVisitor& v) override {
        v.Field("sortingOrder", sortingOrder);
        v.Field("referenceResolution", referenceResolution);
    }

    /// Pixels per layout unit at the current screen size (engine::Input::screenSize()).
    float ScaleFactor() const;
    /// The scale of a canvas made for `reference`, in a window of `screen` pixels, with the user's
    /// factor applied; 1 when `reference` is not set.
    static float ScaleFor(Vec2 reference, Vec2 screen);

    /// A factor on top of the automatic scale of every canvas with a reference resolution (a
    /// setting such as "UI size 125 %"); 1 is automatic. Clamped to 0.5..2.
    static void SetUserScale(float factor);
    static float UserScale();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine::ui

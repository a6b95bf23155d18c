#pragma once
// The base of the drawn widgets (Image, Text): a colour and whether the widget takes pointer
// hits. A graphic draws in its node's rectangle (engine/ui/RectTransform.h) while it is enabled
// and its object active in the hierarchy.
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine::ui {

class Graphic : public Component {
public:
    Color color{1.0f};
    /// Takes pointer hits: the event system finds the topmost such graphic under the pointer.
    bool raycastTarget = true;

    /// A multiplier on `color` set at run time (a button's hover and press tint); not a field.
    Color tint{1.0f};

    Color EffectiveColor() const { return color * tint; }

    void Fields(FieldVisitor& v) override {
        v.Field("color", color);
        v.Field("raycastTarget", raycastTarget);
    }
};

} // namespace engine::ui

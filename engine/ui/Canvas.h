#pragma once
// The root of a screen-space UI: its rectangle is the whole screen. The game's UI root is the
// object tagged "UIRoot" with a Canvas on it. Every enabled canvas draws and takes pointer input;
// canvases are ordered by sortingOrder (higher on top), then by the order they were enabled.
// Below a canvas, later siblings draw over and hit before earlier ones.
#include "engine/object/Component.h"

namespace engine::ui {

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    int sortingOrder = 0;

    void Fields(FieldVisitor& v) override { v.Field("sortingOrder", sortingOrder); }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine::ui

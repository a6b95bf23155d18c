#pragma once
// The component that receives UI pointer and selection events of its scene object. Derive from it
// and override what you need; every handler does nothing by default.
//
// Delivery (engine/ui/EventSystem.h): the event system finds the topmost raycast-target graphic
// under the pointer, then
// - down, up, click, select: go to the NEAREST object, from the hit object up through its
//   ancestors, that carries at least one enabled EventReceiver; every enabled receiver on that one
//   object gets the event (in component order). Up goes to the object that took the down;
//   click follows when the release finds that same object;
// - enter and exit: go to each object of the hit's ancestor chain that the pointer newly enters
//   or leaves (deepest first), like hovering nested rectangles;
// - update-selected: every frame to the selected object's receivers.
// Disabled receivers and inactive objects get nothing.
#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"

namespace engine::ui {

struct BaseEventData {
    /// The selected object when the event was sent.
    GameObject selectedObject;
};

struct PointerEventData : BaseEventData {
    /// Pointer position in screen pixels (origin bottom-left).
    Vec2 position{0.0f};
    /// Where the current (or last) press happened.
    Vec2 pressPosition{0.0f};
    /// 0: the primary button or touch.
    int button = 0;
    /// The topmost raycast-target graphic's object under the pointer (null when none).
    GameObject pointerCurrentRaycast;
    /// The deepest object the pointer is over (its ancestors are hovered too).
    GameObject pointerEnter;
    /// The object that took the current press (null when not pressed or nothing took it).
    GameObject pointerPress;
    /// Clicks in a row on the same object (1 for a single click).
    int clickCount = 0;
};

class EventReceiver : public Component {
public:
    virtual void OnPointerEnter(PointerEventData& /*eventData*/) {}
    virtual void OnPointerExit(PointerEventData& /*eventData*/) {}
    virtual void OnPointerDown(PointerEventData& /*eventData*/) {}
    virtual void OnPointerUp(PointerEventData& /*eventData*/) {}
    virtual void OnPointerClick(PointerEventData& /*eventData*/) {}
    virtual void OnSelect(BaseEventData& /*eventData*/) {}
    virtual void OnDeselect(BaseEventData& /*eventData*/) {}
    virtual void OnUpdateSelected(BaseEventData& /*eventData*/) {}
};

} // namespace engine::ui

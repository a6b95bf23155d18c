/*
 * Turns pointer events into a tint on a graphic and a call of onClick. The enter, exit, down and
 * up handlers record their state in two flags and end in ApplyTint, which picks a single colour
 * from them and interactable; a click goes through Press instead.
 */
#include "engine/ui/Button.h"

#include "engine/object/ComponentRegistry.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Button);

void Button::Fields(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("targetGraphic", targetGraphic);
    v.Field("normalColor", normalColor);
    v.Field("highlightedColor", highlightedColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
}

void Button::Awake() {
    if (!targetGraphic) {
        targetGraphic = Ref<Graphic>(gameObject().GetComponent<Graphic>());
    }
}

void Button::OnEnable() {
    ApplyTint();
}

void Button::OnDisable() {
    // A disabled receiver gets no exit or up event, so flags left set here would still tint the
    // button when it is enabled again.
    hovered_ = false;
    pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) {
        g->tint = Color(1.0f);
    }
}

void Button::SetInteractable(bool value) {
    // Writing the field directly would leave the old tint until the next pointer event.
    interactable = value;
    ApplyTint();
}

void Button::Press() {
    if (interactable && isActiveAndEnabled()) {
        onClick.Invoke();
    }
}

void Button::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
    ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
    hovered_ = false;
    ApplyTint();
}

void Button::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button == 0) {
        pressed_ = true;
        ApplyTint();
    }
}

void Button::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button == 0) {
        pressed_ = false;
        ApplyTint();
    }
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == 0) {
        Press();
    }
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (g == nullptr) {
        return;
    }
    // The order is the priority: pressed_ outranks hovered_, so a press dragged off the button
    // stays in pressedColor until the release.
    if (!interactable) {
        g->tint = disabledColor;
    } else if (pressed_) {
        g->tint = pressedColor;
    } else if (hovered_) {
        g->tint = highlightedColor;
    } else {
        g->tint = normalColor;
    }
}

} // namespace engine::ui

#pragma once
// A clickable widget: put it on an object with an Image (the hit area). A click (pressed and
// released on the button) invokes onClick while the button is interactable. The target graphic
// (the first Graphic on the button's object unless set) is tinted as the pointer hovers and
// presses.
#include "engine/object/RuntimeOnly.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"

namespace engine::ui {

class Button : public EventReceiver {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor{1.0f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    /// Listeners are added at run time: a copy starts with none.
    RuntimeOnly<UIEvent<>> onClick;

    void Fields(FieldVisitor& v) override;

    void SetInteractable(bool value);
    /// Invokes onClick as a click would (when interactable, enabled and active).
    void Press();

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyTint();
    RuntimeOnly<bool> hovered_;
    RuntimeOnly<bool> pressed_;
};

} // namespace engine::ui

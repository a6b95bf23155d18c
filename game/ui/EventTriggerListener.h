#pragma once
// A pointer relay: attach it to a scene object and it hands that object's pointer and selection
// notifications to plain callbacks, each called with the relay's own object. A slot holds one
// callback or none; assigning replaces it. Slots are runtime state: a clone starts empty.
#include "engine/ui/EventReceiver.h"

#include <functional>

class EventTriggerListener : public engine::ui::EventReceiver {
    ENGINE_COMPONENT(EventTriggerListener)
public:
    using VoidDelegate = std::function<void(engine::GameObject go)>;

    EventTriggerListener() = default;
    EventTriggerListener(const EventTriggerListener& other) : engine::ui::EventReceiver(other) {}

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    /// The relay on `go` itself, added when it has none.
    static EventTriggerListener* Get(engine::GameObject go);

    void OnPointerEnter(engine::ui::PointerEventData&) override { Relay(onEnter); }
    void OnPointerExit(engine::ui::PointerEventData&) override { Relay(onExit); }
    void OnPointerDown(engine::ui::PointerEventData&) override { Relay(onDown); }
    void OnPointerUp(engine::ui::PointerEventData&) override { Relay(onUp); }
    void OnPointerClick(engine::ui::PointerEventData&) override { Relay(onClick); }
    void OnSelect(engine::ui::BaseEventData&) override { Relay(onSelect); }
    void OnUpdateSelected(engine::ui::BaseEventData&) override { Relay(onUpdateSelect); }

private:
    void Relay(const VoidDelegate& slot) {
        if (slot) {
            // Copy: the callback may reassign its own slot.
            VoidDelegate fn = slot;
            fn(gameObject());
        }
    }
};

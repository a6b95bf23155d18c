/*
 * Get hands out the relay sitting on an object, reusing one already there so that its callbacks
 * stay, and gives null for a destroyed object.
 */
#include "game/ui/EventTriggerListener.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

ENGINE_REGISTER_COMPONENT(EventTriggerListener);

EventTriggerListener* EventTriggerListener::Get(engine::GameObject go) {
    if (!go) {
        engine::Log::Warning("EventTriggerListener::Get on a destroyed object");
        return nullptr;
    }
    if (EventTriggerListener* relay = go.GetComponent<EventTriggerListener>()) {
        return relay;
    }
    return go.AddComponent<EventTriggerListener>();
}

#include "engine/ui/Canvas.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Canvas);

void Canvas::OnEnable() {
    if (EventSystem* es = EventSystem::Current()) {
        es->RegisterCanvas(*this);
    }
}

void Canvas::OnDisable() {
    if (EventSystem* es = EventSystem::Current()) {
        es->UnregisterCanvas(*this);
    }
}

} // namespace engine::ui

/*
 * Component operations that need the world's bookkeeping, forwarded to the current world when
 * there is one.
 */
#include "engine/object/Component.h"

#include "engine/object/World.h"

namespace engine {

void Component::SetEnabled(bool enabled) {
    // Only a component this world resolves to this very object goes through it; otherwise just the
    // flag changes.
    if (World* w = World::CurrentOrNull(); w != nullptr && w->ResolveComponent(id_) == this) {
        w->SetComponentEnabled(*this, enabled);
    } else {
        enabled_ = enabled;
    }
}

bool Component::isActiveAndEnabled() const {
    World* w = World::CurrentOrNull();
    if (w == nullptr || destroyed_ || !enabled_) {
        return false;
    }
    const ObjectData* d = w->Data(owner_);
    return d != nullptr && d->activeInHierarchy;
}

void Component::StartCoroutine(Routine routine) {
    if (World* w = World::CurrentOrNull()) {
        // With no current world the routine is discarded without being handed on.
        w->StartRoutine(*this, std::move(routine));
    }
}

void Component::StopAllCoroutines() {
    if (World* w = World::CurrentOrNull()) {
        w->StopRoutines(id_);
    }
}

} // namespace engine

// Timed routines: started, resumed when their wait is over, dropped with their owner.
#include "engine/object/World.h"

#include "engine/services/Log.h"

namespace engine {

void World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return;
    }
    const ObjectData* d = Data(owner.owner_);
    if (d == nullptr || !d->activeInHierarchy || owner.destroyed_) {
        Log::Warning("A timed routine cannot start on an inactive or destroyed object: {}",
                     d != nullptr ? NameOf(*d) : std::string("(destroyed)"));
        h.destroy();
        return;
    }
    h.promise().waitFrame = clock_.frame;
    h.promise().wakeTime = clock_.time;
    routines_.push_back({h, owner.id_});
    const size_t index = routines_.size() - 1;
    h.resume();
    // The entry may have been cancelled (and the vector may have grown) meanwhile.
    if (index < routines_.size() && routines_[index].handle == h) {
        if (h.done()) {
            h.destroy();
            routines_[index].handle = {};
        }
    }
}

void World::StopRoutines(ComponentId owner) {
    for (RoutineEntry& r : routines_) {
        if (r.owner == owner && r.handle) {
            if (resumingPromise_ == &r.handle.promise()) {
                // It is running now: it is destroyed as soon as it suspends.
                r.owner = ComponentId{};
                continue;
            }
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void World::ResumeRoutines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) {
            continue;
        }
        Component* owner = ResolveComponent(routines_[i].owner);
        const ObjectData* d = owner != nullptr ? Data(owner->owner_) : nullptr;
        if (owner == nullptr || owner->destroyed_ || d == nullptr || !d->activeInHierarchy) {
            h.destroy();
            routines_[i].handle = {};
            continue;
        }
        auto& pr = h.promise();
        if (pr.waitFrame >= clock_.frame || clock_.time + 1e-6 < pr.wakeTime) {
            continue;
        }
        resumingPromise_ = &pr;
        h.resume();
        resumingPromise_ = nullptr;
        // routines_ may have grown; index i still names this entry.
        if (h.done() || routines_[i].owner.IsNull()) {
            h.destroy();
            routines_[i].handle = {};
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    World& w = World::Current();
    h.promise().waitFrame = w.frameCount();
    h.promise().wakeTime = w.time() + (seconds > 0.0f ? seconds : 0.0f);
}

} // namespace engine

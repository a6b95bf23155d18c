// Activation: enable and disable callbacks follow the effective active state of objects.
#include "engine/object/World.h"

#include "engine/services/Log.h"

#include <cassert>

namespace engine {

// Works out which objects are effectively active and sends Awake, OnEnable and OnDisable to match.
// SetActive and ActivateNewObjects first let RecomputeActive update the cached flags of a subtree
// and list what changed, then hand the list to ApplyActivation, so callbacks start only once the
// flags agree. SetComponentEnabled needs no list, as it concerns one component. Callbacks can
// destroy or switch objects, so ids are resolved and states tested again between calls.
void World::AwakeAndEnable(Component& c) {
    const ComponentId id = c.id_;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        // Awake may have destroyed the component, and then even reading c is invalid; hence the id
        // taken beforehand.
        if (ResolveComponent(id) == nullptr) {
            return;
        }
    }
    const ObjectData* d = Data(c.owner_);
    if (c.enabled_ && !c.enabledCalled_ && !c.destroyed_ && d != nullptr && d->activeInHierarchy) {
        // Set before the call, so that a nested pass started from OnEnable does not enable it
        // twice.
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

// OnDisable goes only to a component whose OnEnable was called, so the two stay paired.
void World::DisableComponent(Component& c) {
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

void World::SetComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) {
        return;
    }
    c.enabled_ = enabled;
    const ObjectData* d = Data(c.owner_);
    if (d == nullptr || !d->activeInHierarchy || c.destroyed_) {
        return;
    }
    if (enabled) {
        AwakeAndEnable(c);
    } else {
        DisableComponent(c);
    }
}

void World::RecomputeActive(ObjectId id, bool parentActive, std::vector<std::pair<ObjectId, bool>>& changes) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    bool live = d->scene != kTemplateScene;
    if (live) {
        const SceneInfo* s = Scene(d->scene);
        live = s != nullptr && !s->loading;
    }
    const bool now = parentActive && d->activeSelf && live;
    // An unchanged object ends the walk: switching on an object under an inactive parent lists
    // nothing and causes no callbacks.
    if (now == d->activeInHierarchy) {
        return;
    }
    d->activeInHierarchy = now;
    // Parents are listed before their children, and ApplyActivation keeps that order.
    changes.emplace_back(id, now);
    // No callbacks run here, so the children list does not change while we recurse; the deque
    // keeps `d` in place.
    for (size_t i = 0; i < d->children.size(); ++i) {
        RecomputeActive(d->children[i], now, changes);
    }
}

void World::ApplyActivation(const std::vector<std::pair<ObjectId, bool>>& changes) {
    std::vector<ComponentId> comps; // one buffer for the whole pass (callbacks get their own)
    for (const auto& [id, nowActive] : changes) {
        ObjectData* d = Data(id);
        if (d == nullptr || d->activeInHierarchy != nowActive) {
            continue; // changed again by a callback meanwhile
        }
        comps.clear();
        for (auto& c : d->components) {
            comps.push_back(c->id_);
        }
        for (ComponentId cid : comps) {
            Component* c = ResolveComponent(cid);
            const ObjectData* dd = Data(id);
            if (c == nullptr || c->destroyed_ || dd == nullptr || dd->activeInHierarchy != nowActive) {
                continue;
            }
            if (nowActive) {
                AwakeAndEnable(*c);
            } else {
                DisableComponent(*c);
                // Routines stop when the object goes inactive; SetComponentEnabled does not stop
                // them.
                StopRoutines(cid);
            }
        }
    }
}

void World::SetActive(ObjectId id, bool active) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        Log::Warning("SetActive on a destroyed object");
        return;
    }
    if (d->activeSelf == active) {
        return;
    }
    d->activeSelf = active;
    bool parentActive = true;
    if (const ObjectData* p = Data(d->node.parent)) {
        parentActive = p->activeInHierarchy;
    }
    std::vector<std::pair<ObjectId, bool>> changes;
    RecomputeActive(id, parentActive, changes);
    ApplyActivation(changes);
}

void World::SetActiveWhileBuilding(ObjectId id, bool active) {
    if (ObjectData* d = Data(id)) {
        assert(!d->activeInHierarchy && "SetActiveWhileBuilding on a live object: use SetActive");
        d->activeSelf = active;
    }
}

void World::ActivateNewObjects(const std::vector<ObjectId>& roots) {
    std::vector<std::pair<ObjectId, bool>> changes;
    for (ObjectId r : roots) {
        ObjectData* d = Data(r);
        if (d == nullptr) {
            continue;
        }
        bool parentActive = true;
        if (const ObjectData* p = Data(d->node.parent)) {
            parentActive = p->activeInHierarchy;
        }
        // The flags under all roots settle before the first callback; a root listed twice adds its
        // change once.
        RecomputeActive(r, parentActive, changes);
    }
    ApplyActivation(changes);
}

} // namespace engine

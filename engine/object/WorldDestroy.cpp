// Deferred and delayed destruction, children first; objects kept across scene loads.
#include "engine/object/World.h"

#include "engine/object/detail/WorldInternals.h"
#include "engine/services/Log.h"

#include <algorithm>

namespace engine {

// Takes objects and components out of the world, mostly in two stages: a request queues an id, and
// ProcessDestroys, called from World::Frame, carries out the requests that are due. The queues
// hold ids, not pointers, and resolve them again at use, so an entry whose target has already gone
// is skipped. An object takes its whole subtree with it, descendants before ancestors. Templates
// bypass both the queue and the callbacks and are freed at once. Objects moved to the kept scene
// are passed over when a Single load clears the other scenes.
void World::Destroy(ObjectId id, float delay) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    if (d->scene == kTemplateScene) {
        DestroyTemplateNow(id);
        return;
    }
    if (delay <= 0.0f) {
        if (d->destroyQueued) {
            return;
        }
        d->destroyQueued = true;
        // The due time -1.0 lies before any clock time counted up from zero, so the next
        // ProcessDestroys takes the entry.
        pendingDestroys_.push_back({id, -1.0});
    } else {
        // Asked at time 2.0 with a delay of 0.5, this stores 2.5. destroyQueued stays clear, so an
        // immediate request can still overtake this one.
        pendingDestroys_.push_back({id, clock_.time + delay});
    }
}

void World::DestroyComponent(Component& c) {
    if (c.destroyed_) {
        return;
    }
    pendingComponentDestroys_.push_back(c.id_);
}

void World::CollectSubtree(ObjectId id, std::vector<ObjectId>& out) const {
    const ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    out.push_back(id);
    for (ObjectId k : d->children) {
        CollectSubtree(k, out);
    }
}

// With children B and C under A, and D under B, the collected order A B D C is walked backwards as
// C D B A. Callbacks for the whole subtree run before this call unlinks or frees any record, so
// OnDestroy can still reach its relatives.
void World::DestroyNow(ObjectId id) {
    if (Data(id) == nullptr) {
        return;
    }
    std::vector<ObjectId> subtree;
    CollectSubtree(id, subtree);
    // Children first.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        ObjectData* d = Data(*it);
        if (d == nullptr) {
            continue;
        }
        // Ids are copied because the callbacks below may change the component list while it is
        // being walked.
        std::vector<ComponentId> comps;
        for (auto& c : d->components) {
            comps.push_back(c->id_);
        }
        for (ComponentId cid : comps) {
            if (Component* c = ResolveComponent(cid)) {
                DisableComponent(*c);
                StopRoutines(cid);
            }
        }
        for (ComponentId cid : comps) {
            if (Component* c = ResolveComponent(cid)) {
                if (!c->destroyed_) {
                    // Set before the callback, so a destroy requested from inside OnDestroy cannot
                    // run it a second time.
                    c->destroyed_ = true;
                    if (c->awoken_) {
                        c->OnDestroy();
                    }
                }
            }
        }
    }
    RemoveFromParentOrScene(id);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        if (Data(*it) == nullptr) {
            continue;
        }
        for (auto& s : systems_) {
            s->OnObjectDestroyed(*it);
        }
        FreeObject(*it);
    }
}

void World::FreeObject(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    for (auto& c : d->components) {
        components_.Free(c->id_);
    }
    // Move the components out before releasing them: a destructor must not see a half-cleared object.
    auto comps = std::move(d->components);
    comps.clear();
    // Component destructors have just run, so the record is looked up again instead of relying on
    // the old pointer.
    d = objects_.Get(id);
    d->components.clear();
    ReleaseName(*d);
    d->tagIndex = 0;
    d->layer = 0;
    d->activeSelf = true;
    d->activeInHierarchy = false;
    d->destroyQueued = false;
    d->node = NodeData{};
    d->children = detail::ChildList{};
    objects_.Free(id);
}

void World::DestroyTemplateNow(ObjectId id) {
    if (Data(id) == nullptr) {
        return;
    }
    std::vector<ObjectId> subtree;
    CollectSubtree(id, subtree);
    RemoveFromParentOrScene(id);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        FreeObject(*it);
    }
}

void World::ProcessDestroys() {
    // Components first, then objects; callbacks may queue more, which are taken in the same pass.
    for (int guard = 0; guard < 64; ++guard) {
        bool any = false;
        if (!pendingComponentDestroys_.empty()) {
            // Taking the list out lets callbacks queue further components without disturbing this
            // loop; the next pass picks them up.
            auto list = std::move(pendingComponentDestroys_);
            pendingComponentDestroys_.clear();
            for (ComponentId cid : list) {
                Component* c = ResolveComponent(cid);
                if (c == nullptr || c->destroyed_) {
                    continue;
                }
                any = true;
                DisableComponent(*c);
                StopRoutines(cid);
                // Disabling and stopping routines may run code that destroys this component, so
                // the old pointer is not used again.
                c = ResolveComponent(cid);
                if (c == nullptr || c->destroyed_) {
                    continue;
                }
                c->destroyed_ = true;
                if (c->awoken_) {
                    c->OnDestroy();
                }
                c = ResolveComponent(cid);
                if (c == nullptr) {
                    continue;
                }
                ObjectData* d = Data(c->owner_);
                components_.Free(cid);
                if (d != nullptr) {
                    auto it = std::find_if(d->components.begin(), d->components.end(),
                                           [cid](const auto& p) { return p->id_ == cid; });
                    if (it != d->components.end()) {
                        // Held here until the list has closed the gap, so the destructor runs
                        // against a consistent list.
                        std::unique_ptr<Component> dead = std::move(*it);
                        d->components.erase(it);
                    }
                }
            }
        }
        std::vector<ObjectId> due;
        std::vector<PendingDestroy> keep;
        for (const PendingDestroy& p : pendingDestroys_) {
            if (p.due <= clock_.time + 1e-6) {
                due.push_back(p.id);
            } else {
                keep.push_back(p);
            }
        }
        // Stored before any DestroyNow, so requests made by callbacks are appended to the new
        // queue and not overwritten.
        pendingDestroys_ = std::move(keep);
        for (ObjectId id : due) {
            if (Data(id) != nullptr) {
                any = true;
                DestroyNow(id);
            }
        }
        if (!any) {
            break;
        }
    }
}

void World::KeepAcrossLoads(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr || d->scene == kTemplateScene) {
        return;
    }
    if (Data(d->node.parent) != nullptr) {
        Log::Warning("KeepAcrossLoads only works for root objects: {}", NameOf(*d));
        return;
    }
    if (d->scene == kKeptScene) {
        return;
    }
    if (Scene(kKeptScene) == nullptr) {
        SceneInfo s;
        s.handle = kKeptScene;
        s.name = "KeptAcrossLoads";
        scenes_.push_back(std::move(s));
    }
    // Must come before the scene change: a root is found in its old list through its scene handle.
    RemoveFromParentOrScene(id);
    detail::SetSceneRecursive(*this, id, kKeptScene);
    Scene(kKeptScene)->roots.push_back(id);
}

} // namespace engine

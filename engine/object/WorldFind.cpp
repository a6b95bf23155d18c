// Finding objects by name and tag over the loaded scenes.
#include "engine/object/World.h"
#include "engine/object/detail/WorldRecords.h"

namespace engine {

namespace {
// Searches the scenes by walking each root's subtree, scenes in list order and parents before
// their children. The single-result searches stop at the first match, while the others flatten
// every subtree into one id list and then filter or expand it. Templates are kept in their own
// list and not among scene roots, so they are not found. An object waiting for a deferred destroy
// still matches, since destroyQueued is not tested.
template <class Pred>
GameObject FindRec(const World& w, ObjectId id, Pred& pred) {
    const ObjectData* d = detail::WorldRecords::Get(w, id);
    if (d == nullptr) {
        return {};
    }
    if (pred(*d)) {
        return GameObject(id);
    }
    for (ObjectId k : d->children) {
        if (GameObject g = FindRec(w, k, pred)) {
            return g;
        }
    }
    return {};
}
} // namespace

GameObject World::Find(std::string_view name, bool includeInactive) const {
    auto pred = [&](const ObjectData& d) {
        return NameOf(d) == name && (includeInactive || d.activeInHierarchy);
    };
    for (const SceneInfo& s : scenes_) {
        for (ObjectId r : s.roots) {
            if (GameObject g = FindRec(*this, r, pred)) {
                return g;
            }
        }
    }
    return {};
}

GameObject World::FindWithTag(std::string_view tag) const {
    auto pred = [&](const ObjectData& d) { return TagOf(d) == tag && d.activeInHierarchy; };
    for (const SceneInfo& s : scenes_) {
        for (ObjectId r : s.roots) {
            if (GameObject g = FindRec(*this, r, pred)) {
                return g;
            }
        }
    }
    return {};
}

std::vector<GameObject> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject> out;
    std::vector<ObjectId> all;
    for (const SceneInfo& s : scenes_) {
        for (ObjectId r : s.roots) {
            // CollectSubtree appends, so one vector gathers all roots in search order.
            CollectSubtree(r, all);
        }
    }
    for (ObjectId id : all) {
        const ObjectData* d = Data(id);
        if (d != nullptr && d->activeInHierarchy && TagOf(*d) == tag) {
            out.emplace_back(id);
        }
    }
    return out;
}

// Nothing is filtered: components of inactive objects are included too. The pointers are not
// owning and last only until their component is destroyed.
std::vector<Component*> World::AllLiveComponents() const {
    std::vector<Component*> out;
    std::vector<ObjectId> all;
    for (const SceneInfo& s : scenes_) {
        for (ObjectId r : s.roots) {
            CollectSubtree(r, all);
        }
    }
    for (ObjectId id : all) {
        // No null test is needed, as the ids were collected just above and nothing has run since.
        for (auto& c : Data(id)->components) {
            out.push_back(c.get());
        }
    }
    return out;
}

} // namespace engine

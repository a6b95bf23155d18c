// The node hierarchy: parents, children, world pose caches.
#include "engine/object/World.h"

#include "engine/object/detail/WorldInternals.h"
#include "engine/object/detail/WorldRecords.h"
#include "engine/services/Log.h"

#include <algorithm>

namespace engine {

// Maintains the tree links and the cached world pose of each node. A change marks the node and its
// descendants dirty, and a pose is recomputed only when UpdateWorldCache is asked for it,
// ancestors first. Both directions rest on one rule: below a dirty node everything is dirty, so a
// clean node has only clean ancestors. SetParent combines the steps: it reads the world pose,
// relinks, converts the pose, marks the subtree and finally updates activation.
void World::MarkDirty(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    NoteWatchedChange(*d, id);
    MarkSubtreeDirty(*d);
}

// Drops log entries from index `from` on and clears their flags. With five entries and `from` 3,
// entries 3 and 4 go; with `from` 9 nothing changes, because the min keeps resize from growing the
// list.
void World::ForgetWatchedChanges(size_t from) {
    for (size_t i = from; i < watchedChanges_.size(); ++i) {
        if (ObjectData* d = Data(watchedChanges_[i])) {
            d->node.changeLogged = false;
        }
    }
    watchedChanges_.resize(std::min(from, watchedChanges_.size()));
}

void World::MarkSubtreeDirty(ObjectData& d) {
    // A dirty node already has a dirty subtree, so the walk can stop here; repeated changes to one
    // node cost almost nothing.
    if (d.node.dirty) {
        return;
    }
    d.node.dirty = true;
    for (ObjectId k : d.children) {
        if (ObjectData* kd = Data(k)) {
            MarkSubtreeDirty(*kd);
        }
    }
}

void World::UpdateWorldCache(const ObjectData& d) const {
    if (!d.node.dirty) {
        return;
    }
    const Mat4 local = TRS(d.node.localPosition, d.node.localRotation, d.node.localScale);
    if (const ObjectData* p = Data(d.node.parent)) {
        // The parent must be current before its matrix is used; the recursion ends at the first
        // clean ancestor or at the root.
        UpdateWorldCache(*p);
        d.node.world = p->node.world * AffinePose::FromMat4(local);
    } else {
        d.node.world = AffinePose::FromMat4(local);
    }
    d.node.dirty = false;
}

Quat World::WorldRotation(const ObjectData& d) const {
    // Unit rotations multiplied up the chain stay unit to rounding; one normalisation at the end.
    Quat r = d.node.localRotation;
    const ObjectData* p = Data(d.node.parent);
    if (p == nullptr) {
        return r;
    }
    // Reads only local rotations, so it works on dirty nodes and leaves scale out. For C under B
    // under A the result is A * (B * C).
    for (; p != nullptr; p = Data(p->node.parent)) {
        r = p->node.localRotation * r;
    }
    return glm::normalize(r);
}

// Leaves the object in no list with a null parent but with its scene handle unchanged, so the
// caller must link it again or free it.
void World::RemoveFromParentOrScene(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    if (ObjectData* p = Data(d->node.parent)) {
        p->children.erase(id);
    } else if (d->scene == kTemplateScene) {
        std::erase(templates_, id);
    } else if (SceneInfo* s = Scene(d->scene)) {
        std::erase(s->roots, id);
    }
    d->node.parent = ObjectId{};
}

void detail::SetSceneRecursive(World& w, ObjectId id, int scene) {
    ObjectData* d = WorldRecords::Get(w, id);
    if (d == nullptr) {
        return;
    }
    d->scene = scene;
    for (ObjectId k : d->children) {
        SetSceneRecursive(w, k, scene);
    }
}

void World::SetParent(ObjectId child, ObjectId parent, bool worldPositionStays) {
    ObjectData* d = Data(child);
    if (d == nullptr) {
        Log::Warning("SetParent on a destroyed object");
        return;
    }
    ObjectData* p = Data(parent);
    // A null parent id is a valid request to become a root; only an id that no longer resolves is
    // refused.
    if (!parent.IsNull() && p == nullptr) {
        Log::Warning("SetParent to a destroyed parent: {}", NameOf(*d));
        return;
    }
    if (p != nullptr) {
        // Refuse cycles and moves between the template store and the scenes.
        for (ObjectId a = parent; !a.IsNull(); a = Data(a)->node.parent) {
            if (a == child) {
                Log::Warning("SetParent would make {} its own ancestor", NameOf(*d));
                return;
            }
        }
        if ((p->scene == kTemplateScene) != (d->scene == kTemplateScene)) {
            Log::Warning("SetParent between a template and a scene object: {}", NameOf(*d));
            return;
        }
    }
    // The world pose has to be read before unlinking, since it depends on the old parent chain.
    UpdateWorldCache(*d);
    const Vec3 worldPos = Vec3(d->node.world[3]);
    const Quat worldRot = WorldRotation(*d);
    const Vec3 worldScale(glm::length(Vec3(d->node.world[0])), glm::length(Vec3(d->node.world[1])),
                          glm::length(Vec3(d->node.world[2])));
    RemoveFromParentOrScene(child);
    d = Data(child);
    p = Data(parent);
    if (p != nullptr) {
        d->node.parent = parent;
        p->children.push_back(child);
        // The subtree takes over the parent's scene, so an object placed under a kept root also
        // outlives scene loads.
        if (p->scene != d->scene) {
            detail::SetSceneRecursive(*this, child, p->scene);
        }
    } else if (d->scene == kTemplateScene) {
        templates_.push_back(child);
    } else if (SceneInfo* s = Scene(d->scene)) {
        s->roots.push_back(child);
    }
    if (worldPositionStays) {
        if (p != nullptr) {
            UpdateWorldCache(*p);
            const Mat4 inv = glm::inverse(Mat4(p->node.world));
            d->node.localPosition = Vec3(inv * Vec4(worldPos, 1.0f));
            d->node.localRotation = glm::normalize(glm::inverse(WorldRotation(*p)) * worldRot);
            const Vec3 ps(glm::length(Vec3(p->node.world[0])), glm::length(Vec3(p->node.world[1])),
                          glm::length(Vec3(p->node.world[2])));
            // A world scale of 6 under a parent scale of 2 becomes a local 3; a zero parent axis
            // gives 0 instead of a division by zero.
            d->node.localScale =
                Vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                     ps.z != 0 ? worldScale.z / ps.z : 0.0f);
        } else {
            d->node.localPosition = worldPos;
            d->node.localRotation = worldRot;
            d->node.localScale = worldScale;
        }
    }
    d->node.dirty = false; // so that MarkDirty walks the subtree
    MarkDirty(child);
    std::vector<std::pair<ObjectId, bool>> changes;
    // A root counts as having an active parent, so its own flag decides.
    const bool parentActive = p == nullptr || p->activeInHierarchy;
    RecomputeActive(child, parentActive, changes);
    ApplyActivation(changes);
}

} // namespace engine

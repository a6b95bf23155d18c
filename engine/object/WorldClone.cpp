// Cloning a hierarchy with its components, remapping references that point inside it.
#include "engine/object/World.h"

#include "engine/services/Log.h"

#include <algorithm>

namespace engine {
namespace {

// Remaps references inside a fresh clone: targets inside the cloned hierarchy go to their copies,
// targets outside stay.
class RemapVisitor final : public FieldVisitor {
public:
    // Both maps are sorted by their first member (the original's id, packed).
    RemapVisitor(const std::vector<std::pair<uint64_t, ObjectId>>& objects,
                 const std::vector<std::pair<uint64_t, ComponentId>>& components)
        : objects_(objects), components_(components) {}
    void Field(const char*, bool&) override {}
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vec2&) override {}
    void Field(const char*, Vec3&) override {}
    void Field(const char*, Vec4&) override {}
    void Field(const char*, Quat&) override {}
    void EnumField(const char*, int&, std::span<const char* const>) override {}
    // A slot can carry an object handle, a component handle or both, and each is looked up in its
    // own map. A target missing from the map was not cloned, so the handle is left as it is.
    void Reference(const char*, RefSlot slot) override {
        if (slot.object != nullptr) {
            if (const ObjectId* to = Lookup(objects_, Key(*slot.object))) {
                *slot.object = *to;
            }
        }
        if (slot.component != nullptr) {
            if (const ComponentId* to = Lookup(components_, Key(*slot.component))) {
                *slot.component = *to;
            }
        }
    }
    // Hands back the size it was given: remapping changes references, not the length of a list.
    std::optional<size_t> BeginList(const char*, size_t n) override { return n; }
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool BeginStruct(const char*) override { return true; }
    void EndStruct() override {}
    static uint64_t Key(ComponentId id) { return id.Key(); }
    static uint64_t Key(ObjectId id) { return id.Key(); }

private:
    // Binary search, so the map must already be sorted by key. lower_bound stops at the first key
    // not less than the wanted one, which may be a different key, hence the equality test.
    template <class Id>
    static const Id* Lookup(const std::vector<std::pair<uint64_t, Id>>& map, uint64_t key) {
        auto it = std::lower_bound(map.begin(), map.end(), key,
                                   [](const std::pair<uint64_t, Id>& e, uint64_t k) { return e.first < k; });
        return it != map.end() && it->first == key ? &it->second : nullptr;
    }
    // Held by reference, so both maps must outlive the visitor and stay unchanged while it is in
    // use.
    const std::vector<std::pair<uint64_t, ObjectId>>& objects_;
    const std::vector<std::pair<uint64_t, ComponentId>>& components_;
};

} // namespace

// Copies the whole tree first, then places the root, remaps references and activates last, so that
// Awake and OnEnable find a complete clone whose references already point to the copies. A dead
// original or a dead non-null parent gives an empty handle and creates nothing.
GameObject World::Instantiate(GameObject original, ObjectId parent, bool worldPositionStays,
                              int sceneHandle) {
    const ObjectData* src = Data(original.id());
    if (src == nullptr) {
        Log::Warning("Instantiate: the original object does not exist");
        return {};
    }
    const ObjectData* p = Data(parent);
    if (!parent.IsNull() && p == nullptr) {
        Log::Warning("Instantiate: the parent object does not exist");
        return {};
    }
    // A parent's scene overrides sceneHandle. Without a parent, 0 means unspecified: an original
    // in scene 3 is cloned into scene 3, while a template goes to the active scene, or to a new
    // one if there is none.
    int scene = sceneHandle;
    if (p != nullptr) {
        scene = p->scene;
    } else if (scene == 0) {
        scene = src->scene != kTemplateScene ? src->scene : activeSceneHandle();
        if (scene == 0) {
            scene = CreateScene("Untitled");
        }
    }

    // Sorted flat maps: most clones are a few objects (a ball), where hashing and its
    // allocations cost more than the copy itself.
    std::vector<std::pair<uint64_t, ObjectId>> objectMap;
    std::vector<std::pair<uint64_t, ComponentId>> componentMap;
    // Room for a small template at once (a ball is two objects, three components).
    objectMap.reserve(8);
    componentMap.reserve(8);

    // Depth-first copy; the deque keeps element addresses stable while we add.
    struct Item {
        ObjectId src;
        ObjectId newParent;
    };
    std::vector<Item> stack;
    stack.reserve(8);
    stack.push_back({original.id(), ObjectId{}});
    ObjectId root;
    // A parent is copied before its children are pushed, so newParent already exists when a child
    // is popped. The null newParent marks the root.
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const ObjectData* s = Data(it.src);
        if (s == nullptr) {
            continue;
        }
        const ObjectId nid = AllocObject(scene);
        ObjectData& n = *objects_.Get(nid);
        s = Data(it.src);
        // Names are counted by their bearers, so a new bearer goes through ShareName; tags live as
        // long as the World, and copying the index is enough.
        ShareName(n, *s);
        n.tagIndex = s->tagIndex;
        n.layer = s->layer;
        // Only the object's own flag is copied. The effective one, activeInHierarchy, is worked
        // out by RecomputeActive at the end.
        n.activeSelf = s->activeSelf;
        n.node.localPosition = s->node.localPosition;
        n.node.localRotation = s->node.localRotation;
        n.node.localScale = s->node.localScale;
        n.node.dirty = true;
        n.children.reserve(s->children.size());
        if (!it.newParent.IsNull()) {
            n.node.parent = it.newParent;
            Data(it.newParent)->children.push_back(nid);
        } else {
            root = nid;
        }
        n.components.reserve(s->components.size());
        for (const auto& c : s->components) {
            std::unique_ptr<Component> copy = c->CloneComponent();
            const ComponentId oldId = c->id_;
            AttachComponent(n, nid, std::move(copy));
            // Relies on AttachComponent having appended the copy, which makes it the last
            // component of n.
            componentMap.emplace_back(RemapVisitor::Key(oldId), n.components.back()->id_);
        }
        objectMap.emplace_back(RemapVisitor::Key(it.src), nid);
        // Push children in reverse so that they are copied (and appended) in child order.
        for (auto k = s->children.rbegin(); k != s->children.rend(); ++k) {
            // With children B and C, C is pushed first and B is popped first, so B is also
            // appended first.
            stack.push_back({*k, nid});
        }
    }

    ObjectData& r = *objects_.Get(root);
    const ObjectData* s0 = Data(original.id());
    if (p != nullptr) {
        r.node.parent = parent;
        // The root joins its parent only after the copy loop. If the parent lies inside the
        // original hierarchy, joining earlier could make the loop meet the clone among the
        // children and copy it too.
        Data(parent)->children.push_back(root);
        // Keeps the original's world position and rotation: under an unrotated, unscaled parent at
        // x = 10, an original at world x = 12 gets local x = 2. Otherwise the copied local
        // placement stands. Local scale stays as copied either way.
        if (worldPositionStays) {
            UpdateWorldCache(*s0);
            UpdateWorldCache(*Data(parent));
            const ObjectData* pp = Data(parent);
            const Mat4 inv = glm::inverse(Mat4(pp->node.world));
            r.node.localPosition = Vec3(inv * Vec4(Vec3(s0->node.world[3]), 1.0f));
            r.node.localRotation = glm::normalize(glm::inverse(WorldRotation(*pp)) * WorldRotation(*s0));
        }
    } else {
        // A root has no parent to add to its placement, so the original's world pose becomes the
        // local one: local x = 2 under a plain parent at x = 10 turns into 12.
        UpdateWorldCache(*s0);
        r.node.localPosition = Vec3(s0->node.world[3]);
        r.node.localRotation = WorldRotation(*s0);
        if (scene == kTemplateScene) {
            templates_.push_back(root);
        } else if (SceneInfo* sc = Scene(scene)) {
            sc->roots.push_back(root);
        }
    }

    // The maps were filled in copy order; Lookup needs them ordered by the original's key.
    std::sort(objectMap.begin(), objectMap.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(componentMap.begin(), componentMap.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    RemapVisitor remap(objectMap, componentMap);
    // Runs after the whole tree is copied, because a component may refer to an object copied later
    // than itself. Only the copies are visited, so the originals keep their references.
    for (const auto& [from, id] : objectMap) {
        for (auto& c : objects_.Get(id)->components) {
            c->Fields(remap);
        }
    }

    bool parentActive = true;
    if (const ObjectData* pp = Data(parent)) {
        parentActive = pp->activeInHierarchy;
    }
    std::vector<std::pair<ObjectId, bool>> changes;
    changes.reserve(objectMap.size());
    // Clones in the template store or in a scene still loading stay inactive here, so the list is
    // empty and no callbacks run.
    RecomputeActive(root, parentActive, changes);
    ApplyActivation(changes);
    return GameObject(root);
}

} // namespace engine

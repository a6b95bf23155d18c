#include "engine/object/World.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace engine {
namespace {

World* g_current = nullptr;
World::SceneLoader g_sceneLoader = nullptr;
// Generations are unique across Worlds, so a handle kept from an earlier World never matches.
uint32_t g_generation = 0;

struct SystemEntry {
    int priority;
    detail::SystemFactory factory;
    const void* key;
};
std::vector<SystemEntry>& SystemEntries() {
    static std::vector<SystemEntry> entries;
    return entries;
}

struct RegistryEntry {
    std::string name;
    ComponentRegistry::Factory factory;
};
std::vector<RegistryEntry>& RegistryEntries() {
    static std::vector<RegistryEntry> entries;
    return entries;
}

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
    std::optional<size_t> BeginList(const char*, size_t n) override { return n; }
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override {}
    bool BeginStruct(const char*) override { return true; }
    void EndStruct() override {}
    static uint64_t Key(ComponentId id) { return (uint64_t(id.generation) << 32) | id.index; }
    static uint64_t Key(ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

private:
    template <class Id>
    static const Id* Lookup(const std::vector<std::pair<uint64_t, Id>>& map, uint64_t key) {
        auto it = std::lower_bound(map.begin(), map.end(), key,
                                   [](const std::pair<uint64_t, Id>& e, uint64_t k) { return e.first < k; });
        return it != map.end() && it->first == key ? &it->second : nullptr;
    }
    const std::vector<std::pair<uint64_t, ObjectId>>& objects_;
    const std::vector<std::pair<uint64_t, ComponentId>>& components_;
};

} // namespace

// ---------------- registries ----------------

void ComponentRegistry::Register(std::string_view name, Factory factory) {
    auto& e = RegistryEntries();
    for (auto& r : e) {
        if (r.name == name) {
            r.factory = factory;
            return;
        }
    }
    e.push_back({std::string(name), factory});
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    for (auto& r : RegistryEntries()) {
        if (r.name == name) {
            return r.factory();
        }
    }
    return nullptr;
}

bool ComponentRegistry::Has(std::string_view name) {
    for (auto& r : RegistryEntries()) {
        if (r.name == name) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& r : RegistryEntries()) {
        out.push_back(r.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void detail::RegisterSystem(int priority, SystemFactory factory, const void* key) {
    auto& e = SystemEntries();
    for (auto& s : e) {
        if (s.key == key) {
            return;
        }
    }
    e.push_back({priority, factory, key});
    std::stable_sort(e.begin(), e.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.priority < b.priority; });
}

Component* detail::ResolveComponent(ComponentId id) {
    World* w = World::CurrentOrNull();
    return w != nullptr ? w->ResolveComponent(id) : nullptr;
}

// ---------------- world ----------------

World::World() {
    previous_ = g_current;
    g_current = this;
    objects_.emplace_back(); // slot 0 is never used
    objectSlots_.emplace_back();
    componentSlots_.emplace_back();
    for (const SystemEntry& e : SystemEntries()) {
        systems_.push_back(e.factory());
        systemsByKey_[e.key] = systems_.back().get();
    }
}

World::~World() {
    // Drop routines first: their frames may hold values that refer to components.
    for (RoutineEntry& r : routines_) {
        if (r.handle) {
            r.handle.destroy();
        }
    }
    routines_.clear();
    // Components are destroyed without callbacks; systems go last (components may unregister
    // from them in their destructors).
    for (ObjectData& d : objects_) {
        d.components.clear();
    }
    systems_.clear();
    g_current = previous_;
}

World& World::Current() {
    assert(g_current != nullptr && "no current World: create an engine::World first");
    return *g_current;
}

World* World::CurrentOrNull() {
    return g_current;
}

void World::SetSceneLoader(SceneLoader loader) {
    g_sceneLoader = loader;
}
World::SceneLoader World::GetSceneLoader() {
    return g_sceneLoader;
}

ObjectData* World::Data(ObjectId id) {
    if (id.index == 0 || id.index >= objectSlots_.size()) {
        return nullptr;
    }
    const ObjectSlot& s = objectSlots_[id.index];
    if (!s.alive || s.generation != id.generation) {
        return nullptr;
    }
    return s.data;
}

const ObjectData* World::Data(ObjectId id) const {
    return const_cast<World*>(this)->Data(id);
}

Component* World::ResolveComponent(ComponentId id) const {
    if (id.index == 0 || id.index >= componentSlots_.size()) {
        return nullptr;
    }
    const ComponentSlot& s = componentSlots_[id.index];
    if (s.ptr == nullptr || s.generation != id.generation) {
        return nullptr;
    }
    return s.ptr;
}

ObjectId World::AllocObject(int scene) {
    uint32_t index;
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
        objectSlots_.emplace_back();
        objectSlots_.back().data = &objects_.back();
    }
    ObjectSlot& slot = objectSlots_[index];
    slot.alive = true;
    slot.generation = ++g_generation;
    ObjectData& d = objects_[index];
    d.scene = scene;
    ++liveObjects_;
    return ObjectId{index, slot.generation};
}

ComponentId World::AllocComponent(Component* c) {
    uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<uint32_t>(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    ComponentSlot& slot = componentSlots_[index];
    slot.ptr = c;
    slot.generation = ++g_generation;
    return ComponentId{index, slot.generation};
}

int World::activeSceneHandle() const {
    for (const SceneInfo& s : scenes_) {
        if (s.handle != kDontDestroyScene) {
            return s.handle;
        }
    }
    return 0;
}

SceneInfo* World::Scene(int handle) {
    for (SceneInfo& s : scenes_) {
        if (s.handle == handle) {
            return &s;
        }
    }
    return nullptr;
}

int World::CreateScene(std::string name, int buildIndex) {
    SceneInfo s;
    s.handle = nextSceneHandle_++;
    s.buildIndex = buildIndex;
    s.name = std::move(name);
    scenes_.push_back(std::move(s));
    return scenes_.back().handle;
}

int World::sceneCount() const {
    int n = 0;
    for (const SceneInfo& s : scenes_) {
        if (s.handle != kDontDestroyScene) {
            ++n;
        }
    }
    return n;
}

GameObject World::CreateObject(std::string name, Transform parent, int sceneHandle) {
    ObjectData* p = Data(parent.id());
    int scene = sceneHandle;
    if (p != nullptr) {
        scene = p->scene;
    } else if (scene == 0) {
        scene = activeSceneHandle();
        if (scene == 0) {
            scene = CreateScene("Untitled");
        }
    }
    const ObjectId id = AllocObject(scene);
    ObjectData& d = objects_[id.index];
    d.name = std::move(name);
    if (p != nullptr) {
        d.node.parent = parent.id();
        Data(parent.id())->node.children.push_back(id);
        d.activeInHierarchy = Data(parent.id())->activeInHierarchy && d.activeSelf;
    } else if (scene == kTemplateScene) {
        templates_.push_back(id);
    } else if (SceneInfo* s = Scene(scene)) {
        s->roots.push_back(id);
        d.activeInHierarchy = !s->loading && d.activeSelf;
    }
    return GameObject(id);
}

GameObject World::CreateTemplateObject(std::string name, Transform parent) {
    if (parent && Data(parent.id())->scene != kTemplateScene) {
        Log::Warning("CreateTemplateObject: the parent is not a template object");
        return {};
    }
    return CreateObject(std::move(name), parent, kTemplateScene);
}

bool World::CallbackOK(const Component* c) const {
    if (c->destroyed_ || !c->enabled_) {
        return false;
    }
    const ObjectData* d = Data(c->owner_);
    return d != nullptr && d->activeInHierarchy;
}

void World::AttachComponent(ObjectData& d, ObjectId owner, std::unique_ptr<Component> c) {
    c->owner_ = owner;
    c->id_ = AllocComponent(c.get());
    behaviours_.push_back(c->id_);
    pendingStart_.push_back(c->id_);
    d.components.push_back(std::move(c));
}

Component* World::AddComponent(ObjectId id, std::unique_ptr<Component> c) {
    ObjectData* d = Data(id);
    if (d == nullptr || c == nullptr) {
        Log::Warning("AddComponent on a destroyed object");
        return nullptr;
    }
    Component* raw = c.get();
    const ComponentId cid = (AttachComponent(*d, id, std::move(c)), raw->id_);
    if (Data(id)->activeInHierarchy) {
        AwakeAndEnable(*raw);
    }
    return ResolveComponent(cid);
}

void World::AwakeAndEnable(Component& c) {
    const ComponentId id = c.id_;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        if (ResolveComponent(id) == nullptr) {
            return;
        }
    }
    const ObjectData* d = Data(c.owner_);
    if (c.enabled_ && !c.enabledCalled_ && !c.destroyed_ && d != nullptr && d->activeInHierarchy) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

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
    if (now == d->activeInHierarchy) {
        return;
    }
    d->activeInHierarchy = now;
    changes.emplace_back(id, now);
    // No callbacks run here, so the children list does not change while we recurse; the deque
    // keeps `d` in place.
    for (size_t i = 0; i < d->node.children.size(); ++i) {
        RecomputeActive(d->node.children[i], now, changes);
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
        RecomputeActive(r, parentActive, changes);
    }
    ApplyActivation(changes);
}

void World::MarkDirty(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr || d->node.dirty) {
        return;
    }
    d->node.dirty = true;
    for (ObjectId k : d->node.children) {
        MarkDirty(k);
    }
}

void World::UpdateWorldCache(const ObjectData& d) const {
    if (!d.node.dirty) {
        return;
    }
    const Mat4 local = TRS(d.node.localPosition, d.node.localRotation, d.node.localScale);
    if (const ObjectData* p = Data(d.node.parent)) {
        UpdateWorldCache(*p);
        d.node.world = p->node.world * local;
        d.node.worldRotation = glm::normalize(p->node.worldRotation * d.node.localRotation);
    } else {
        d.node.world = local;
        d.node.worldRotation = d.node.localRotation;
    }
    d.node.dirty = false;
}

void World::RemoveFromParentOrScene(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr) {
        return;
    }
    if (ObjectData* p = Data(d->node.parent)) {
        std::erase(p->node.children, id);
    } else if (d->scene == kTemplateScene) {
        std::erase(templates_, id);
    } else if (SceneInfo* s = Scene(d->scene)) {
        std::erase(s->roots, id);
    }
    d->node.parent = ObjectId{};
}

namespace {
void SetSceneRecursive(World& w, ObjectId id, int scene) {
    ObjectData* d = w.Data(id);
    if (d == nullptr) {
        return;
    }
    d->scene = scene;
    for (ObjectId k : d->node.children) {
        SetSceneRecursive(w, k, scene);
    }
}
} // namespace

void World::SetParent(ObjectId child, ObjectId parent, bool worldPositionStays) {
    ObjectData* d = Data(child);
    if (d == nullptr) {
        Log::Warning("SetParent on a destroyed object");
        return;
    }
    ObjectData* p = Data(parent);
    if (!parent.IsNull() && p == nullptr) {
        Log::Warning("SetParent to a destroyed parent: " + d->name);
        return;
    }
    if (p != nullptr) {
        // Refuse cycles and moves between the template store and the scenes.
        for (ObjectId a = parent; !a.IsNull(); a = Data(a)->node.parent) {
            if (a == child) {
                Log::Warning("SetParent would make " + d->name + " its own ancestor");
                return;
            }
        }
        if ((p->scene == kTemplateScene) != (d->scene == kTemplateScene)) {
            Log::Warning("SetParent between a template and a scene object: " + d->name);
            return;
        }
    }
    UpdateWorldCache(*d);
    const Vec3 worldPos = Vec3(d->node.world[3]);
    const Quat worldRot = d->node.worldRotation;
    const Vec3 worldScale(glm::length(Vec3(d->node.world[0])), glm::length(Vec3(d->node.world[1])),
                          glm::length(Vec3(d->node.world[2])));
    RemoveFromParentOrScene(child);
    d = Data(child);
    p = Data(parent);
    if (p != nullptr) {
        d->node.parent = parent;
        p->node.children.push_back(child);
        if (p->scene != d->scene) {
            SetSceneRecursive(*this, child, p->scene);
        }
    } else if (d->scene == kTemplateScene) {
        templates_.push_back(child);
    } else if (SceneInfo* s = Scene(d->scene)) {
        s->roots.push_back(child);
    }
    if (worldPositionStays) {
        if (p != nullptr) {
            UpdateWorldCache(*p);
            const Mat4 inv = glm::inverse(p->node.world);
            d->node.localPosition = Vec3(inv * Vec4(worldPos, 1.0f));
            d->node.localRotation = glm::normalize(glm::inverse(p->node.worldRotation) * worldRot);
            const Vec3 ps(glm::length(Vec3(p->node.world[0])), glm::length(Vec3(p->node.world[1])),
                          glm::length(Vec3(p->node.world[2])));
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
    const bool parentActive = p == nullptr || p->activeInHierarchy;
    RecomputeActive(child, parentActive, changes);
    ApplyActivation(changes);
}

// ---------------- cloning ----------------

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
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const ObjectData* s = Data(it.src);
        if (s == nullptr) {
            continue;
        }
        const ObjectId nid = AllocObject(scene);
        ObjectData& n = objects_[nid.index];
        s = Data(it.src);
        n.name = s->name;
        n.tag = s->tag;
        n.layer = s->layer;
        n.activeSelf = s->activeSelf;
        n.node.localPosition = s->node.localPosition;
        n.node.localRotation = s->node.localRotation;
        n.node.localScale = s->node.localScale;
        n.node.dirty = true;
        n.node.children.reserve(s->node.children.size());
        if (!it.newParent.IsNull()) {
            n.node.parent = it.newParent;
            Data(it.newParent)->node.children.push_back(nid);
        } else {
            root = nid;
        }
        n.components.reserve(s->components.size());
        for (const auto& c : s->components) {
            std::unique_ptr<Component> copy = c->CloneComponent();
            const ComponentId oldId = c->id_;
            AttachComponent(n, nid, std::move(copy));
            componentMap.emplace_back(RemapVisitor::Key(oldId), n.components.back()->id_);
        }
        objectMap.emplace_back(RemapVisitor::Key(it.src), nid);
        // Push children in reverse so that they are copied (and appended) in child order.
        for (auto k = s->node.children.rbegin(); k != s->node.children.rend(); ++k) {
            stack.push_back({*k, nid});
        }
    }

    ObjectData& r = objects_[root.index];
    const ObjectData* s0 = Data(original.id());
    if (p != nullptr) {
        r.node.parent = parent;
        Data(parent)->node.children.push_back(root);
        if (worldPositionStays) {
            UpdateWorldCache(*s0);
            UpdateWorldCache(*Data(parent));
            const ObjectData* pp = Data(parent);
            const Mat4 inv = glm::inverse(pp->node.world);
            r.node.localPosition = Vec3(inv * Vec4(Vec3(s0->node.world[3]), 1.0f));
            r.node.localRotation =
                glm::normalize(glm::inverse(pp->node.worldRotation) * s0->node.worldRotation);
        }
    } else {
        UpdateWorldCache(*s0);
        r.node.localPosition = Vec3(s0->node.world[3]);
        r.node.localRotation = s0->node.worldRotation;
        if (scene == kTemplateScene) {
            templates_.push_back(root);
        } else if (SceneInfo* sc = Scene(scene)) {
            sc->roots.push_back(root);
        }
    }

    std::sort(objectMap.begin(), objectMap.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(componentMap.begin(), componentMap.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    RemapVisitor remap(objectMap, componentMap);
    for (const auto& [from, id] : objectMap) {
        for (auto& c : objects_[id.index].components) {
            c->Fields(remap);
        }
    }

    bool parentActive = true;
    if (const ObjectData* pp = Data(parent)) {
        parentActive = pp->activeInHierarchy;
    }
    std::vector<std::pair<ObjectId, bool>> changes;
    changes.reserve(objectMap.size());
    RecomputeActive(root, parentActive, changes);
    ApplyActivation(changes);
    return GameObject(root);
}

// ---------------- destruction ----------------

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
        pendingDestroys_.push_back({id, -1.0});
    } else {
        pendingDestroys_.push_back({id, time_ + delay});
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
    for (ObjectId k : d->node.children) {
        CollectSubtree(k, out);
    }
}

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
        ComponentSlot& cs = componentSlots_[c->id_.index];
        cs.ptr = nullptr;
        freeComponents_.push_back(c->id_.index);
    }
    // Move the components out before releasing them: a destructor must not see a half-cleared object.
    auto comps = std::move(d->components);
    comps.clear();
    d = &objects_[id.index];
    d->components.clear();
    d->name.clear();
    d->tag = "Untagged";
    d->layer = 0;
    d->activeSelf = true;
    d->activeInHierarchy = false;
    d->destroyQueued = false;
    d->node = NodeData{};
    objectSlots_[id.index].alive = false;
    freeObjects_.push_back(id.index);
    --liveObjects_;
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
                componentSlots_[cid.index].ptr = nullptr;
                freeComponents_.push_back(cid.index);
                if (d != nullptr) {
                    auto it = std::find_if(d->components.begin(), d->components.end(),
                                           [cid](const auto& p) { return p->id_ == cid; });
                    if (it != d->components.end()) {
                        std::unique_ptr<Component> dead = std::move(*it);
                        d->components.erase(it);
                    }
                }
            }
        }
        std::vector<ObjectId> due;
        std::vector<PendingDestroy> keep;
        for (const PendingDestroy& p : pendingDestroys_) {
            if (p.due <= time_ + 1e-6) {
                due.push_back(p.id);
            } else {
                keep.push_back(p);
            }
        }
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

void World::DontDestroyOnLoad(ObjectId id) {
    ObjectData* d = Data(id);
    if (d == nullptr || d->scene == kTemplateScene) {
        return;
    }
    if (Data(d->node.parent) != nullptr) {
        Log::Warning("DontDestroyOnLoad only works for root objects: " + d->name);
        return;
    }
    if (d->scene == kDontDestroyScene) {
        return;
    }
    if (Scene(kDontDestroyScene) == nullptr) {
        SceneInfo s;
        s.handle = kDontDestroyScene;
        s.name = "DontDestroyOnLoad";
        scenes_.push_back(std::move(s));
    }
    RemoveFromParentOrScene(id);
    SetSceneRecursive(*this, id, kDontDestroyScene);
    Scene(kDontDestroyScene)->roots.push_back(id);
}

// ---------------- scenes ----------------

bool World::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (g_sceneLoader == nullptr) {
        Log::Error("LoadScene: no scene loader is set");
        return false;
    }
    if (mode == LoadSceneMode::Single) {
        std::vector<int> handles;
        for (const SceneInfo& s : scenes_) {
            if (s.handle != kDontDestroyScene) {
                handles.push_back(s.handle);
            }
        }
        for (int h : handles) {
            const std::vector<ObjectId> roots = Scene(h)->roots;
            for (ObjectId r : roots) {
                DestroyNow(r);
            }
            std::erase_if(scenes_, [h](const SceneInfo& s) { return s.handle == h; });
        }
    }
    const int handle = CreateScene("", buildIndex);
    Scene(handle)->loading = true;
    ++loadDepth_;
    const bool ok = g_sceneLoader(*this, buildIndex, handle);
    SceneInfo* s = Scene(handle);
    if (!ok) {
        if (s != nullptr) {
            const std::vector<ObjectId> roots = s->roots;
            for (ObjectId r : roots) {
                DestroyNow(r);
            }
            std::erase_if(scenes_, [handle](const SceneInfo& sc) { return sc.handle == handle; });
        }
        --loadDepth_;
        return false;
    }
    s->loading = false;
    Log::Info("Scene \"" + s->name + "\" loaded (build index " + std::to_string(buildIndex) + ")");
    const std::vector<ObjectId> roots = s->roots;
    ActivateNewObjects(roots);
    --loadDepth_;
    if (loadDepth_ == 0) {
        ProcessLoads();
    }
    return true;
}

void World::RequestLoadScene(int buildIndex, LoadSceneMode mode) {
    pendingLoads_.push_back({buildIndex, mode});
}

void World::ProcessLoads() {
    while (!pendingLoads_.empty()) {
        const PendingLoad l = pendingLoads_.front();
        pendingLoads_.erase(pendingLoads_.begin());
        LoadScene(l.buildIndex, l.mode);
    }
}

// ---------------- finding ----------------

namespace {
template <class Pred>
GameObject FindRec(const World& w, ObjectId id, Pred& pred) {
    const ObjectData* d = w.Data(id);
    if (d == nullptr) {
        return {};
    }
    if (pred(*d)) {
        return GameObject(id);
    }
    for (ObjectId k : d->node.children) {
        if (GameObject g = FindRec(w, k, pred)) {
            return g;
        }
    }
    return {};
}
} // namespace

GameObject World::Find(std::string_view name, bool includeInactive) const {
    auto pred = [&](const ObjectData& d) {
        return d.name == name && (includeInactive || d.activeInHierarchy);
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
    auto pred = [&](const ObjectData& d) { return d.tag == tag && d.activeInHierarchy; };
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
            CollectSubtree(r, all);
        }
    }
    for (ObjectId id : all) {
        const ObjectData* d = Data(id);
        if (d != nullptr && d->activeInHierarchy && d->tag == tag) {
            out.emplace_back(id);
        }
    }
    return out;
}

std::vector<Component*> World::AllLiveComponents() const {
    std::vector<Component*> out;
    std::vector<ObjectId> all;
    for (const SceneInfo& s : scenes_) {
        for (ObjectId r : s.roots) {
            CollectSubtree(r, all);
        }
    }
    for (ObjectId id : all) {
        for (auto& c : Data(id)->components) {
            out.push_back(c.get());
        }
    }
    return out;
}

// ---------------- routines ----------------

void World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return;
    }
    const ObjectData* d = Data(owner.owner_);
    if (d == nullptr || !d->activeInHierarchy || owner.destroyed_) {
        Log::Warning("A timed routine cannot start on an inactive or destroyed object: " +
                     (d != nullptr ? d->name : std::string("(destroyed)")));
        h.destroy();
        return;
    }
    h.promise().waitFrame = frame_;
    h.promise().wakeTime = time_;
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
        if (pr.waitFrame >= frame_ || time_ + 1e-6 < pr.wakeTime) {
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

// ---------------- frame ----------------

void World::RunPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        const ComponentId id = pendingStart_[i];
        Component* c = ResolveComponent(id);
        if (c == nullptr || c->started_ || c->destroyed_) {
            pendingStart_[i] = ComponentId{};
            continue;
        }
        if (!CallbackOK(c)) {
            continue;
        }
        c->started_ = true;
        pendingStart_[i] = ComponentId{};
        c->Start();
    }
    std::erase_if(pendingStart_, [](const ComponentId& id) { return id.IsNull(); });
}

void World::Frame(float dt) {
    ++frame_;
    frameDelta_ = dt;
    time_ += dt;

    // 1. physics steps due by the accumulated time
    accumulator_ += dt;
    while (accumulator_ + 1e-9 >= fixedStep_) {
        accumulator_ -= fixedStep_;
        inFixed_ = true;
        RunPendingStarts();
        ForEachActiveComponent([](Component& c) {
            if (c.started_) {
                c.FixedUpdate();
            }
        });
        for (auto& s : systems_) {
            s->OnPhysicsStep(fixedStep_);
        }
        inFixed_ = false;
    }

    // 2. input and UI events
    for (auto& s : systems_) {
        s->OnInput();
    }

    // 3. first active frames, then frame updates
    RunPendingStarts();
    ForEachActiveComponent([](Component& c) {
        if (c.started_) {
            c.Update();
        }
    });

    // 4. timed routines, then tweens
    ResumeRoutines();
    for (auto& s : systems_) {
        s->OnAnimate(dt);
    }

    // 5. late updates
    ForEachActiveComponent([](Component& c) {
        if (c.started_) {
            c.LateUpdate();
        }
    });
    for (auto& s : systems_) {
        s->OnLateAnimate(dt);
    }

    // 6. deferred destroys, queued scene loads
    ProcessDestroys();
    if (loadDepth_ == 0) {
        ProcessLoads();
    }
    // Drop dead entries from the update list now and then (they are skipped meanwhile).
    if (frame_ % 30 == 0) {
        std::erase_if(behaviours_, [this](const ComponentId& id) { return ResolveComponent(id) == nullptr; });
    }

    // 7. render
    for (auto& s : systems_) {
        s->OnRender();
    }
}

// ---------------- component API ----------------

void Component::SetEnabled(bool enabled) {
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
        w->StartRoutine(*this, std::move(routine));
    }
}

void Component::StopAllCoroutines() {
    if (World* w = World::CurrentOrNull()) {
        w->StopRoutines(id_);
    }
}

} // namespace engine

#include "engine/object/World.h"

#include "engine/object/detail/WorldInternals.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {

World* g_current = nullptr;
// Generations are unique across Worlds, so a handle kept from an earlier World never matches.
uint32_t g_generation = 0;

// Every generation made carries the mark bit: 0 is never one, and a list of one child can keep the
// child's id in place of a pointer.
uint32_t NextGeneration() {
    constexpr uint32_t kMark = detail::ChildList::kGenerationMark;
    g_generation = (g_generation + 1) & ~kMark;
    if (g_generation == 0) {
        g_generation = 1;
    }
    return g_generation | kMark;
}

// Appends to a list that lives as long as the World, growing it by a quarter: a level start adds
// thousands of entries at once, and doubling would leave up to as many unused behind.
template <class T>
void Append(std::vector<T>& list, const T& value) {
    if (list.size() == list.capacity()) {
        list.reserve(list.size() + std::max<size_t>(list.size() / 4, 16));
    }
    list.push_back(value);
}

} // namespace

uint32_t World::Generations::OnAllocate(uint32_t) {
    return NextGeneration();
}

World::World() {
    previous_ = g_current;
    g_current = this;
    previousClock_ = Clock::MakeCurrent(&clock_);
    tagList_.push_back(&UntaggedTag());
    nameList_.push_back(nullptr);
    for (const detail::SystemEntry& e : detail::SystemEntries()) {
        systems_.push_back(e.factory());
        systemsByKey_[e.key] = systems_.back().get();
    }
    for (auto& s : systems_) {
        s->OnSystemsMade(*this);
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
    // A component's slot is cleared before it goes, so that a destructor resolving a handle
    // never reaches a component already destroyed.
    objects_.ForEach([this](ObjectId, ObjectData& d) {
        for (const auto& c : d.components) {
            *components_.Get(c->id_) = nullptr;
        }
        d.components.clear();
    });
    systems_.clear();
    g_current = previous_;
    Clock::MakeCurrent(previousClock_);
}

World& World::Current() {
    assert(g_current != nullptr && "no current World: create an engine::World first");
    return *g_current;
}

World* World::CurrentOrNull() {
    return g_current;
}

ObjectId World::AllocObject(int scene) {
    const ObjectId id = objects_.Allocate();
    objects_.Get(id)->scene = scene;
    return id;
}

const std::string& UntaggedTag() {
    static const std::string untagged = "Untagged";
    return untagged;
}

const std::string& World::NameOf(const ObjectData& d) const {
    static const std::string empty;
    return d.nameIndex != 0 ? nameList_[d.nameIndex]->first : empty;
}

void World::SetObjectName(ObjectData& d, std::string name) {
    uint32_t index = 0;
    if (!name.empty()) {
        auto& entry = *names_.try_emplace(std::move(name)).first;
        if (entry.second.bearers++ == 0) {
            if (!freeNameIndices_.empty()) {
                entry.second.index = freeNameIndices_.back();
                freeNameIndices_.pop_back();
                nameList_[entry.second.index] = &entry;
            } else {
                entry.second.index = static_cast<uint32_t>(nameList_.size());
                nameList_.push_back(&entry);
            }
        }
        index = entry.second.index;
    }
    ReleaseName(d);
    d.nameIndex = index;
}

void World::ShareName(ObjectData& to, const ObjectData& from) {
    if (from.nameIndex != 0) {
        ++nameList_[from.nameIndex]->second.bearers;
    }
    ReleaseName(to);
    to.nameIndex = from.nameIndex;
}

void World::ReleaseName(ObjectData& d) {
    if (d.nameIndex != 0) {
        auto* entry = nameList_[d.nameIndex];
        if (--entry->second.bearers == 0) {
            nameList_[d.nameIndex] = nullptr;
            freeNameIndices_.push_back(d.nameIndex);
            names_.erase(names_.find(entry->first));
        }
    }
    d.nameIndex = 0;
}

uint16_t World::InternTag(std::string tag) {
    if (tag == UntaggedTag()) {
        return 0;
    }
    if (auto it = tags_.find(tag); it != tags_.end()) {
        return it->second;
    }
    if (tagList_.size() > UINT16_MAX) {
        Log::Warning("Too many distinct tags: \"{}\" is left Untagged", tag);
        return 0;
    }
    auto& entry = *tags_.emplace(std::move(tag), static_cast<uint16_t>(tagList_.size())).first;
    tagList_.push_back(&entry.first);
    return entry.second;
}

ComponentId World::AllocComponent(Component* c) {
    // The slots grow by a quarter, as the lists of Append do.
    if (components_.Full() && components_.slotCount() == components_.slotCapacity()) {
        const size_t n = components_.slotCount();
        components_.Reserve(n - 1 + std::max<size_t>(n / 4, 16));
    }
    const ComponentId id = components_.Allocate();
    *components_.Get(id) = c;
    return id;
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
    ObjectData& d = *objects_.Get(id);
    SetObjectName(d, std::move(name));
    if (p != nullptr) {
        d.node.parent = parent.id();
        Data(parent.id())->children.push_back(id);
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

std::vector<ComponentId> World::LiveComponentsInCreationOrder() const {
    std::vector<ComponentId> out;
    components_.ForEach([&out](ComponentId id, const Component* c) {
        if (c != nullptr) {
            out.push_back(id);
        }
    });
    std::sort(out.begin(), out.end(),
              [](const ComponentId& a, const ComponentId& b) { return a.generation < b.generation; });
    return out;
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
    // A type tells which callbacks it never declares; a copy, or any component of a type seen
    // before, knows besides which ones its overrides gave up: it never enters those lists.
    c->unusedCallbacks_ |= c->UnusedCallbacksOfType();
    const Component& added = *c;
    if (auto it = unusedByType_.find(std::type_index(typeid(added))); it != unusedByType_.end()) {
        c->unusedCallbacks_ |= it->second;
    }
    if ((c->unusedCallbacks_ & Component::kUnusedFixedUpdate) == 0) {
        Append(fixedUpdates_, c->id_);
    }
    if ((c->unusedCallbacks_ & Component::kUnusedUpdate) == 0) {
        Append(updates_, c->id_);
    }
    if ((c->unusedCallbacks_ & Component::kUnusedLateUpdate) == 0) {
        Append(lateUpdates_, c->id_);
    }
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

} // namespace engine

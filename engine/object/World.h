#pragma once
// The World owns the scenes, the scene objects and their components, the template store, the
// game clock, the timed routines and the engine systems. One World is current at a time (the game
// has one; each test makes its own). Handles resolve against the current World.
//
// Structural changes made inside callbacks are safe: lists are walked by index over snapshots,
// destruction is deferred to the end of the frame, and dead entries are skipped.
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/WorldSystem.h"
#include "engine/object/detail/ChildList.h"
#include "engine/object/detail/ComponentList.h"
#include "engine/object/detail/SlotPool.h"
#include "engine/object/detail/StableArray.h"
#include "engine/time/Clock.h"
#include "engine/time/Routine.h"

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace detail {
struct WorldRecords;
}

/// The scene index that holds objects kept across scene loads.
constexpr int kKeptScene = -1;
/// The pseudo-scene of templates: stored objects outside any scene that are only cloned.
constexpr int kTemplateScene = -2;

/// An affine world pose as the four columns of its matrix (axes scaled, then the position); the
/// bottom row of the 4x4 matrix is 0 0 0 1.
struct AffinePose {
    Vec3 columns[4]{Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f)};

    const Vec3& operator[](int i) const { return columns[i]; }
    Vec3& operator[](int i) { return columns[i]; }
    operator Mat4() const {
        return Mat4(Vec4(columns[0], 0.0f), Vec4(columns[1], 0.0f), Vec4(columns[2], 0.0f),
                    Vec4(columns[3], 1.0f));
    }
    static AffinePose FromMat4(const Mat4& m) {
        return AffinePose{{Vec3(m[0]), Vec3(m[1]), Vec3(m[2]), Vec3(m[3])}};
    }
    /// The same sums as the 4x4 product, in the same order.
    friend AffinePose operator*(const AffinePose& a, const AffinePose& b) {
        AffinePose r;
        for (int j = 0; j < 3; ++j) {
            r.columns[j] = a.columns[0] * b.columns[j].x + a.columns[1] * b.columns[j].y +
                           a.columns[2] * b.columns[j].z + a.columns[3] * 0.0f;
        }
        r.columns[3] = a.columns[0] * b.columns[3].x + a.columns[1] * b.columns[3].y +
                       a.columns[2] * b.columns[3].z + a.columns[3];
        return r;
    }
};

struct NodeData {
    Vec3 localPosition{0.0f};
    Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale{1.0f};
    ObjectId parent;
    // World pose cache; a dirty node has only dirty descendants.
    // The world rotation is not cached (World::WorldRotation walks the parents): it is read far
    // less often than there are nodes.
    mutable AffinePose world;
    mutable bool dirty = true;
    /// Its own changes (local pose, scale, parent, layer) are logged in World::WatchedChanges();
    /// those of its ancestors are not.
    bool watched = false;
    bool changeLogged = false; // in the log now: it is there once
};

/// "Untagged", the tag of every object until it is given another.
const std::string& UntaggedTag();

struct ObjectData {
    // Small members first: they share the last word of `node`.
    NodeData node;
    uint8_t layer = 0; // 0..31
    bool activeSelf = true;
    bool activeInHierarchy = false; // cached: activeSelf of it and every ancestor, in a live scene
    bool destroyQueued = false;
    int scene = kTemplateScene;
    // A level has thousands of objects, a few hundred names and a handful of tags: the World keeps
    // one copy of each text (World::NameOf, World::TagOf).
    uint32_t nameIndex = 0;     // 0: the empty name
    uint16_t tagIndex = 0;      // 0: Untagged
    detail::ChildList children; // in child order
    detail::ComponentList components;
};

struct SceneInfo {
    int handle = 0;      // unique per load
    int buildIndex = -1; // index in the build list, -1 for made-up scenes
    std::string name;
    std::vector<ObjectId> roots;
    bool loading = false; // objects of a scene being built are not active yet
};

enum class LoadSceneMode { Single, Additive };

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The current World; asserts that there is one.
    static World& Current();
    static World* CurrentOrNull();

    // ---- objects ----
    /// A new empty, active object at the top of `scene` (default: the active scene), or under
    /// `parent` keeping identity local placement.
    GameObject CreateObject(std::string name, Transform parent = {}, int sceneHandle = 0);
    /// A new empty object in the template store.
    GameObject CreateTemplateObject(std::string name, Transform parent = {});
    bool IsAlive(ObjectId id) const { return Data(id) != nullptr; }
    Component* ResolveComponent(ComponentId id) const {
        Component* const* c = components_.Get(id);
        return c != nullptr ? *c : nullptr;
    }
    /// The index of the World's one copy of a tag's text, for ObjectData::tagIndex (tags live as
    /// long as the World).
    uint16_t InternTag(std::string tag);
    const std::string& TagOf(const ObjectData& d) const { return *tagList_[d.tagIndex]; }
    /// Names an object. Each distinct name is kept once, for as long as some object bears it.
    void SetObjectName(ObjectData& d, std::string name);
    const std::string& NameOf(const ObjectData& d) const;

    Component* AddComponent(ObjectId id, std::unique_ptr<Component> c);
    void SetActive(ObjectId id, bool active);
    /// For loaders: the own active flag of an object still being built (in the template store or
    /// a scene being loaded), where no enable or disable can be due yet.
    void SetActiveWhileBuilding(ObjectId id, bool active);
    void SetComponentEnabled(Component& c, bool enabled);
    void SetParent(ObjectId child, ObjectId parent, bool worldPositionStays);
    /// The node's own placement changed: its world cache and its subtree's go stale.
    void MarkDirty(ObjectId id);
    /// Watched nodes (NodeData::watched) whose own placement or layer changed since the log was
    /// last cleared, each once, in the order of their first change.
    const std::vector<ObjectId>& WatchedChanges() const { return watchedChanges_; }
    /// Clears the log from entry `from` on (0: all of it).
    void ForgetWatchedChanges(size_t from = 0);
    void NoteWatchedChange(ObjectData& d, ObjectId id) {
        if (d.node.watched && !d.node.changeLogged) {
            d.node.changeLogged = true;
            watchedChanges_.push_back(id);
        }
    }
    void UpdateWorldCache(const ObjectData& d) const;
    /// The node's rotation in the world: the product of its ancestors' local rotations and its
    /// own.
    Quat WorldRotation(const ObjectData& d) const;

    GameObject Instantiate(GameObject original, ObjectId parent, bool worldPositionStays,
                           int sceneHandle = 0);
    void Destroy(ObjectId id, float delay);
    void DestroyComponent(Component& c);
    /// Destroys a template hierarchy at once (templates run no callbacks).
    void DestroyTemplateNow(ObjectId id);
    void KeepAcrossLoads(ObjectId id);

    GameObject Find(std::string_view name, bool includeInactive = false) const;
    GameObject FindWithTag(std::string_view tag) const;
    std::vector<GameObject> FindAllWithTag(std::string_view tag) const;
    /// Every component over the loaded scenes, in hierarchy order.
    std::vector<Component*> AllLiveComponents() const;

    // ---- scenes ----
    /// Creates an empty scene (tests and generated content); returns its handle.
    int CreateScene(std::string name, int buildIndex = -1);
    /// Loads the scene of that build index now (additively or replacing the others) through the
    /// scene loader set by engine/resources. Returns false when it cannot be loaded.
    bool LoadScene(int buildIndex, LoadSceneMode mode);
    /// Queues a scene load: it runs when the current load or frame ends.
    void RequestLoadScene(int buildIndex, LoadSceneMode mode);
    /// Number of loaded scenes (the scene of kept objects is not counted).
    int sceneCount() const;
    const std::vector<SceneInfo>& scenes() const { return scenes_; }
    SceneInfo* Scene(int handle);
    int activeSceneHandle() const;
    /// Brings objects created under a scene to life (creation and enable callbacks), in order.
    void ActivateNewObjects(const std::vector<ObjectId>& roots);

    using SceneLoader = bool (*)(World&, int buildIndex, int sceneHandle);
    static void SetSceneLoader(SceneLoader loader);
    static SceneLoader GetSceneLoader();

    // ---- time and frame ----
    double time() const { return clock_.time; }
    float deltaTime() const { return clock_.deltaTime(); }
    float fixedDeltaTime() const { return clock_.fixedStep; }
    void SetFixedDeltaTime(float step) { clock_.fixedStep = step; }
    long long frameCount() const { return clock_.frame; }
    bool inFixedStep() const { return clock_.inFixed; }

    /// Runs one frame of `dt` seconds. Each frame, in this order:
    ///  1. the physics steps due by the accumulated time (fixed step, 0.02 s by default): for
    ///     each, pending first-active-frame callbacks, FixedUpdate callbacks, then the physics
    ///     systems (push moved nodes, step the world, write back dynamic bodies, send trigger
    ///     entries);
    ///  2. input sampled (pointer down/up this frame, position, keys) and UI pointer events;
    ///  3. first-active-frame callbacks of components that have not had one yet, then Update;
    ///  4. timed routines whose wait is over resume; then tweens advance and their completions run;
    ///  5. LateUpdate callbacks (then late animation hooks);
    ///  6. deferred destroys take effect; queued scene loads run;
    ///  7. render (nothing in headless mode).
    /// Game time advances by dt at the start of the frame. Each callback pass visits only the
    /// components whose type overrides that callback (a component leaves a pass's list after its
    /// first call to the base version), in creation order.
    void Frame(float dt);

    // ---- routines ----
    void StartRoutine(Component& owner, Routine routine);
    void StopRoutines(ComponentId owner);
    size_t routineCount() const { return routines_.size(); }

    // ---- systems ----
    template <class S>
    S* GetSystem() const {
        auto it = systemsByKey_.find(detail::SystemKey<S>());
        return it == systemsByKey_.end() ? nullptr : static_cast<S*>(it->second);
    }
    const std::vector<std::unique_ptr<WorldSystem>>& systems() const { return systems_; }

    /// Calls `fn` on every live component effectively enabled (enabled and active), in creation order.
    template <class Fn>
    void ForEachActiveComponent(Fn&& fn);

    size_t objectCount() const { return objects_.liveCount(); }

private:
    friend class Component;
    friend struct detail::WorldRecords;
    /// The object's record, or null for a destroyed one (inline: the per-step passes of the
    /// systems look up thousands of objects). Outside the World: detail::WorldRecords.
    ObjectData* Data(ObjectId id) { return objects_.Get(id); }
    const ObjectData* Data(ObjectId id) const { return objects_.Get(id); }
    struct RoutineEntry {
        Routine::Handle handle;
        ComponentId owner;
    };
    struct PendingDestroy {
        ObjectId id;
        double due;
    };
    struct PendingLoad {
        int buildIndex;
        LoadSceneMode mode;
    };

    void MarkSubtreeDirty(ObjectData& d);
    std::vector<ObjectId> watchedChanges_;

    ObjectId AllocObject(int scene);
    ComponentId AllocComponent(Component* c);
    void AttachComponent(ObjectData& d, ObjectId owner, std::unique_ptr<Component> c);
    void RecomputeActive(ObjectId id, bool parentActive, std::vector<std::pair<ObjectId, bool>>& changes);
    void ApplyActivation(const std::vector<std::pair<ObjectId, bool>>& changes);
    void AwakeAndEnable(Component& c);
    void DisableComponent(Component& c);
    void DestroyNow(ObjectId id);
    void FreeObject(ObjectId id);
    void RemoveFromParentOrScene(ObjectId id);
    void RunPendingStarts();
    /// Calls `call` on the started, enabled and active components of `list`, dropping the ones
    /// that turn out not to use it (their `unusedBit` is set) and the dead ones.
    template <class Call>
    void RunCallbacks(std::vector<ComponentId>& list, uint8_t unusedBit, Call call);
    void ResumeRoutines();
    void ProcessDestroys();
    void ProcessLoads();
    void CollectSubtree(ObjectId id, std::vector<ObjectId>& out) const;
    bool CallbackOK(const Component* c) const;
    /// Every live component, oldest first (ids are made in increasing generations).
    std::vector<ComponentId> LiveComponentsInCreationOrder() const;

    std::unordered_map<std::string, uint16_t> tags_;
    std::vector<const std::string*> tagList_; // by tag index: keys of tags_ (0: Untagged)
    struct NameUse {
        uint32_t bearers = 0;
        uint32_t index = 0; // in nameList_
    };
    std::unordered_map<std::string, NameUse> names_;
    std::vector<std::pair<const std::string, NameUse>*> nameList_; // by name index (0: none)
    std::vector<uint32_t> freeNameIndices_;
    void ShareName(ObjectData& to, const ObjectData& from);
    void ReleaseName(ObjectData& d);
    // Generations come from one count shared by objects and components, across Worlds (World.cpp).
    struct Generations {
        static uint32_t First() { return 0; }
        static uint32_t Bump(uint32_t) { return 0; }
        static uint32_t OnAllocate(uint32_t);
    };
    template <class S>
    using StableStore = detail::StableArray<S>;
    // Records never move: callers keep an ObjectData* while objects are made.
    detail::SlotPool<ObjectData, ObjectTag, Generations, StableStore> objects_;
    // The live components (null while the World is torn down).
    detail::SlotPool<Component*, ComponentTag, Generations> components_;
    // The components each pass visits, in creation order; one that does not override the
    // callback leaves its list after the first call.
    std::vector<ComponentId> fixedUpdates_;
    std::vector<ComponentId> updates_;
    std::vector<ComponentId> lateUpdates_;
    // Callbacks each component type leaves unused, as learnt so far.
    std::unordered_map<std::type_index, uint8_t> unusedByType_;
    std::vector<ComponentId> pendingStart_;

    std::vector<SceneInfo> scenes_;
    std::vector<ObjectId> templates_;
    int nextSceneHandle_ = 1;
    int loadDepth_ = 0;
    std::vector<PendingLoad> pendingLoads_;

    std::vector<RoutineEntry> routines_;
    Routine::promise_type* resumingPromise_ = nullptr;

    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<ComponentId> pendingComponentDestroys_;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::unordered_map<const void*, WorldSystem*> systemsByKey_;

    Clock clock_;

    World* previous_ = nullptr;
    const Clock* previousClock_ = nullptr;
};

template <class Fn>
void World::ForEachActiveComponent(Fn&& fn) {
    // Components made during the walk are not visited.
    for (ComponentId id : LiveComponentsInCreationOrder()) {
        Component* c = ResolveComponent(id);
        if (c != nullptr && CallbackOK(c)) {
            fn(*c);
        }
    }
}

} // namespace engine

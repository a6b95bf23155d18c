#pragma once
// Components and their lifecycle.
//
// Callbacks, in the order the engine makes them (see World::Frame for the frame):
//   Awake      once, when the object is first active in the hierarchy (at once for an active
//              clone, a scene load or AddComponent on an active object);
//   OnEnable   whenever the component becomes enabled and its object active in the hierarchy;
//   Start      once, on its first active frame, before its first Update or FixedUpdate;
//   FixedUpdate every physics step; Update every frame; LateUpdate every frame after routines
//              and tweens; OnTriggerEnter when a collider starts overlapping a trigger;
//   OnDisable  whenever it stops being enabled-and-active (also before destruction);
//   OnDestroy  once, when it (or its object) is destroyed at the end of a frame.
// Timed routines started by a component are dropped when its object is deactivated or destroyed.
#include "engine/object/Fields.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ids.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace engine {

class Collider;
class Routine;
class World;

class Component {
public:
    Component() = default;
    /// Copying keeps the field values and the enabled flag, never the identity or lifecycle state.
    Component(const Component& other) : enabled_(other.enabled_), unusedCallbacks_(other.unusedCallbacks_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual std::string_view TypeName() const = 0;
    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    /// Lists the component's fields to a visitor (files, clones, dumps, the inspector). Listing
    /// has no effect of its own: whatever writes fields through it calls OnFieldsWritten() after.
    virtual void Fields(FieldVisitor&) {}
    /// The fields were written through Fields() (a file read, an inspector edit): called once,
    /// after the write. A clone is not told: it copies the values before it takes part anywhere.
    virtual void OnFieldsWritten() {}

    ComponentId id() const { return id_; }
    GameObject gameObject() const { return GameObject(owner_); }
    Transform transform() const { return Transform(owner_); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Runs the routine at once up to its first wait; it resumes in later frames while this
    /// component's object stays active, and is dropped (unfinished) when it is deactivated or
    /// destroyed.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base versions mark the callback unused: the frame loop then stops visiting this
    // component in that pass (an override that calls them gives its pass up too).
    virtual void Update() { unusedCallbacks_ |= kUnusedUpdate; }
    virtual void LateUpdate() { unusedCallbacks_ |= kUnusedLateUpdate; }
    virtual void FixedUpdate() { unusedCallbacks_ |= kUnusedFixedUpdate; }
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDestroy() {}

    /// The per-frame callbacks the component's type leaves to the base versions (kUnused* bits),
    /// as the type itself declares them; components of that type never enter those passes.
    virtual uint8_t UnusedCallbacksOfType() const { return 0; }
    template <class UpdateFn, class LateUpdateFn, class FixedUpdateFn>
    static constexpr uint8_t UnusedCallbacksOf() {
        using Base = void (Component::*)();
        return (std::is_same_v<UpdateFn, Base> ? kUnusedUpdate : 0) |
               (std::is_same_v<LateUpdateFn, Base> ? kUnusedLateUpdate : 0) |
               (std::is_same_v<FixedUpdateFn, Base> ? kUnusedFixedUpdate : 0);
    }

private:
    friend class World;
    friend struct ComponentAccess;
    ComponentId id_;
    ObjectId owner_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false; // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool destroyed_ = false;
    uint8_t unusedCallbacks_ = 0;

protected:
    static constexpr uint8_t kUnusedUpdate = 1;
    static constexpr uint8_t kUnusedLateUpdate = 2;
    static constexpr uint8_t kUnusedFixedUpdate = 4;
};

/// Lets engine systems make the callbacks that are theirs to make (trigger entry).
struct ComponentAccess {
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static bool Started(const Component& c) { return c.started_; }
    static bool Destroyed(const Component& c) { return c.destroyed_; }
};

namespace detail {
Component* ResolveComponent(ComponentId id);
}

/// A handle to a component: tests false once the component (or its object) is destroyed.
/// T may be a component type or an interface that component types implement.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target != nullptr) {
            if constexpr (std::is_base_of_v<Component, T>) {
                id_ = static_cast<Component*>(target)->id();
            } else {
                Component* c = dynamic_cast<Component*>(target);
                id_ = c != nullptr ? c->id() : ComponentId{};
            }
        }
    }
    static Ref FromId(ComponentId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

    /// The component, or null when it no longer exists.
    T* Get() const {
        Component* c = detail::ResolveComponent(id_);
        if (c == nullptr) {
            return nullptr;
        }
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(c);
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    T* operator->() const {
        T* p = Get();
        assert(p != nullptr && "Ref to a destroyed component: test it before use");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    ComponentId id() const { return id_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

private:
    ComponentId id_;
};

template <class T>
void FieldVisitor::Field(const char* name, Ref<T>& r) {
    static_assert(sizeof(Ref<T>) == sizeof(ComponentId));
    Reference(name, RefSlot{RefSlot::Kind::Component, nullptr, reinterpret_cast<ComponentId*>(&r),
                            [](GameObject go) -> Component* {
                                T* t = go.GetComponent<T>();
                                if constexpr (std::is_base_of_v<Component, T>) {
                                    return t;
                                } else {
                                    return dynamic_cast<Component*>(t);
                                }
                            }});
}

template <class T>
T* GameObject::AddComponent() const {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentImpl(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
    for (Component* c : AllComponents()) {
        if (T* t = dynamic_cast<T*>(c)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (Component* c : AllComponents()) {
        if (T* t = dynamic_cast<T*>(c)) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!IsAlive() || (!includeInactive && !activeInHierarchy())) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    const Transform tr = transform();
    for (int i = 0; i < tr.childCount(); ++i) {
        if (T* t = tr.GetChild(i).gameObject().GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

} // namespace engine

/// Declares the type name and cloning of a component class; put it first in the class body.
#define ENGINE_COMPONENT(Type)                                                                               \
public:                                                                                                      \
    static constexpr std::string_view kTypeName = #Type;                                                     \
    std::string_view TypeName() const override {                                                             \
        return kTypeName;                                                                                    \
    }                                                                                                        \
    std::unique_ptr<::engine::Component> CloneComponent() const override {                                   \
        return std::make_unique<Type>(*this);                                                                \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    /* A callback found in Component itself is one that no class down to Type declares. */                   \
    std::uint8_t UnusedCallbacksOfType() const override {                                                    \
        return UnusedCallbacksOf<decltype(&Type::Update), decltype(&Type::LateUpdate),                       \
                                 decltype(&Type::FixedUpdate)>();                                            \
    }                                                                                                        \
                                                                                                             \
private:

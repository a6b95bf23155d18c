#pragma once
// A list of callbacks a widget invokes (a button's click). Every callback can be bound to an owner
// (a component or a scene object): once the owner is destroyed the callback is skipped and dropped,
// so an event never calls into a destroyed object. A callback made from a member function keeps
// (component, member) as its identity, so the same operation on the same object can be removed
// again, or tested for, however it was added.
//
// Listeners are runtime state: they are not fields and are never copied with a clone (the owner of
// a UIEvent writes a copy constructor that leaves it empty). Adding or removing listeners while
// the event runs is safe: a listener added meanwhile first runs on the next Invoke, one removed
// meanwhile does not run again.
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine::ui {

template <class... Args>
class UIEvent {
public:
    using Callback = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;

    /// A callback with no owner: runs until removed. Only for callbacks that reach no scene object.
    void AddListener(Callback fn) { Add(Owner{}, {}, std::move(fn)); }

    /// A callback owned by a scene object: skipped (and dropped) once that object is destroyed.
    void AddListener(GameObject owner, Callback fn) {
        Owner o;
        o.object = owner.id();
        Add(o, {}, std::move(fn));
    }

    /// A member function of a component (or of a class derived from Component): runs while the
    /// component exists. Adding the same (component, member) twice makes it run twice.
    template <class T>
    void AddListener(T* owner, void (T::*method)(Args...)) {
        static_assert(std::is_base_of_v<Component, T>, "the owner of a member callback is a component");
        if (owner == nullptr || method == nullptr) {
            return;
        }
        Ref<T> ref(owner);
        Owner o;
        o.component = ref.id();
        Add(o, MakeKey(method), [ref, method](Args... args) {
            if (T* t = ref.Get()) {
                (t->*method)(args...);
            }
        });
    }

    /// Removes every listener made from this (component, member).
    template <class T>
    void RemoveListener(T* owner, void (T::*method)(Args...)) {
        if (owner == nullptr) {
            return;
        }
        const ComponentId id = static_cast<Component*>(owner)->id();
        const MethodKey key = MakeKey(method);
        for (auto& e : entries_) {
            if (e->owner.component == id && e->key == key) {
                e->removed = true;
            }
        }
        Prune();
    }

    /// True when a listener made from this (component, member) is registered and its owner alive.
    template <class T>
    bool HasListener(T* owner, void (T::*method)(Args...)) const {
        if (owner == nullptr) {
            return false;
        }
        const ComponentId id = static_cast<Component*>(owner)->id();
        const MethodKey key = MakeKey(method);
        for (const auto& e : entries_) {
            if (!e->removed && e->owner.component == id && e->key == key && e->OwnerAlive()) {
                return true;
            }
        }
        return false;
    }

    void RemoveAllListeners() {
        for (auto& e : entries_) {
            e->removed = true;
        }
        entries_.clear();
    }

    /// Listeners that would run now (owner alive, not removed).
    int GetListenerCount() const {
        int n = 0;
        for (const auto& e : entries_) {
            n += (!e->removed && e->OwnerAlive()) ? 1 : 0;
        }
        return n;
    }

    /// Runs the listeners in the order they were added.
    void Invoke(Args... args) {
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const auto& e : snapshot) {
            if (!e->removed && e->OwnerAlive()) {
                e->fn(args...);
            }
        }
        Prune();
    }

private:
    // Member function pointers compare only within one type, so identity is kept as the type and
    // the pointer's bytes (two words in the Itanium ABI).
    struct MethodKey {
        const std::type_info* type = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> bytes{};
        friend bool operator==(const MethodKey& a, const MethodKey& b) {
            return a.type != nullptr && b.type != nullptr && *a.type == *b.type && a.bytes == b.bytes;
        }
    };
    template <class M>
    static MethodKey MakeKey(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey::bytes), "member pointer larger than expected");
        MethodKey k;
        k.type = &typeid(M);
        std::memcpy(k.bytes.data(), &method, sizeof(M));
        return k;
    }
    struct Owner {
        ObjectId object;
        ComponentId component;
    };
    struct Entry {
        Owner owner;
        MethodKey key;
        Callback fn;
        bool removed = false;
        bool OwnerAlive() const {
            if (!owner.component.IsNull()) {
                return detail::ResolveComponent(owner.component) != nullptr;
            }
            if (!owner.object.IsNull()) {
                return GameObject(owner.object).IsAlive();
            }
            return true;
        }
    };

    void Add(Owner owner, MethodKey key, Callback fn) {
        if (!fn) {
            return;
        }
        auto e = std::make_shared<Entry>();
        e->owner = owner;
        e->key = key;
        e->fn = std::move(fn);
        entries_.push_back(std::move(e));
    }
    void Prune() {
        std::erase_if(entries_,
                      [](const std::shared_ptr<Entry>& e) { return e->removed || !e->OwnerAlive(); });
    }

    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace engine::ui

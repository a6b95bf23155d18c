#pragma once
// A callback with no arguments and no result, as taken by GameMgr::DelayExeIEnumerator. An action
// bound to an owner (a component or a message receiver) does nothing once that owner is gone, so
// a delayed call never reaches a destroyed object. Use Unbound only for callables that hold no
// object that may die (free functions, the process-wide managers).
#include "game/core/OwnerRef.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace Mgr {

class Action {
public:
    /// An empty action: running it does nothing.
    Action() = default;
    Action(std::nullptr_t) {}

    /// `fn()`, always run (as Unbound): the callable must reach objects that may die only through
    /// handles it tests (engine::Ref, GameObject), never through a raw pointer or `this`.
    template <class F>
    requires std::invocable<F&> &&(!std::is_same_v<std::remove_cvref_t<F>, Action>)&&(
        !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t>)Action(F&& fn)
        : fn_(std::forward<F>(fn)) {}

    /// `(owner->*method)()`, skipped once `owner` is gone.
    template <class O, class C>
    requires std::is_base_of_v<C, O> Action(O* owner, void (C::*method)()) {
        if (owner != nullptr && method != nullptr) {
            C* object = owner; // not owned; called only while the owner is alive
            fn_ = [object, method] { (object->*method)(); };
            owner_ = OwnerRef::Of(owner);
            bound_ = true;
        }
    }

    /// `fn()`, skipped once `owner` is gone (a lambda that uses the owner).
    template <class O, class F>
    requires std::invocable<F&>
    static Action Bound(O* owner, F&& fn) {
        Action a;
        if (owner != nullptr) {
            a.fn_ = std::forward<F>(fn);
            a.owner_ = OwnerRef::Of(owner);
            a.bound_ = true;
        }
        return a;
    }

    /// `fn()`, always run: for callables that reach nothing that may be destroyed.
    template <class F>
    requires std::invocable<F&>
    static Action Unbound(F&& fn) { return Action(std::forward<F>(fn)); }

    /// False for an empty action.
    explicit operator bool() const { return static_cast<bool>(fn_); }
    /// Not empty, and its owner (if bound) still exists.
    bool Callable() const { return fn_ && (!bound_ || owner_.Alive()); }
    /// Runs it when callable; false when it was skipped.
    bool operator()() const {
        if (!Callable()) {
            return false;
        }
        fn_();
        return true;
    }

private:
    std::function<void()> fn_;
    OwnerRef owner_;
    bool bound_ = false;
};

} // namespace Mgr

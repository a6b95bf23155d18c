#pragma once
// A message-bus callback: a member function bound to its owner, or a free function. Two callbacks
// are equal when they call the same operation on the same object, so a receiver may unsubscribe
// with a freshly made callback. A callback whose owner is gone is never called.
#include "game/core/OwnerRef.h"

#include <any>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Msg {

/// The values sent with a message. The same list reaches every callback of one send.
using MsgParams = std::vector<std::any>;

/// params[index] as T, or nothing when there is no such element or it holds another type.
template <class T>
std::optional<T> ParamAs(const MsgParams& params, size_t index) {
    if (index >= params.size()) {
        return std::nullopt;
    }
    if (const T* v = std::any_cast<T>(&params[index])) {
        return *v;
    }
    return std::nullopt;
}

class MsgCallback {
public:
    /// No callback (the bus reports it as missing).
    MsgCallback() = default;
    MsgCallback(std::nullptr_t) {}

    /// `(owner->*method)(params)`; never called once `owner` is gone.
    template <class O, class C>
    requires std::is_base_of_v<C, O> MsgCallback(O* owner, void (C::*method)(MsgParams&)) {
        if (owner != nullptr && method != nullptr) {
            target_ = std::make_shared<const MemberTarget<C>>(static_cast<C*>(owner), method);
            owner_ = Mgr::OwnerRef::Of(owner);
        }
    }
    /// A free (or static) function: it has no owner and is always callable.
    MsgCallback(void (*fn)(MsgParams&)) {
        if (fn != nullptr) {
            target_ = std::make_shared<const FreeTarget>(fn);
        }
    }

    /// False for a missing callback.
    explicit operator bool() const { return target_ != nullptr; }
    /// Not missing, and its owner (if it has one) still exists.
    bool Callable() const { return target_ != nullptr && (!target_->bound() || owner_.Alive()); }
    /// Calls it when callable; false when it was skipped.
    bool operator()(MsgParams& params) const {
        if (!Callable()) {
            return false;
        }
        target_->Call(params);
        return true;
    }
    const Mgr::OwnerRef& owner() const { return owner_; }

    friend bool operator==(const MsgCallback& a, const MsgCallback& b) {
        if (a.target_ == nullptr || b.target_ == nullptr) {
            return a.target_ == b.target_;
        }
        return a.owner_ == b.owner_ && a.target_->Same(*b.target_);
    }

private:
    struct Target {
        virtual ~Target() = default;
        virtual void Call(MsgParams& params) const = 0;
        virtual bool Same(const Target& other) const = 0;
        virtual bool bound() const = 0;
    };
    template <class C>
    struct MemberTarget final : Target {
        MemberTarget(C* o, void (C::*m)(MsgParams&)) : object(o), method(m) {}
        void Call(MsgParams& params) const override { (object->*method)(params); }
        bool Same(const Target& other) const override {
            const auto* o = dynamic_cast<const MemberTarget*>(&other);
            return o != nullptr && o->method == method;
        }
        bool bound() const override { return true; }
        C* object; // not owned; used only while the owner is alive
        void (C::*method)(MsgParams&);
    };
    struct FreeTarget final : Target {
        explicit FreeTarget(void (*f)(MsgParams&)) : fn(f) {}
        void Call(MsgParams& params) const override { fn(params); }
        bool Same(const Target& other) const override {
            const auto* o = dynamic_cast<const FreeTarget*>(&other);
            return o != nullptr && o->fn == fn;
        }
        bool bound() const override { return false; }
        void (*fn)(MsgParams&);
    };

    std::shared_ptr<const Target> target_;
    Mgr::OwnerRef owner_;
};

} // namespace Msg

#pragma once
// Identity and liveness of the object a callback belongs to. A scene component is seen through its
// component handle (it dies when the engine destroys it); any other message receiver through its
// life token. Two OwnerRefs are equal when they name the same object (or are both empty), also
// after that object is gone.
#include "game/core/MsgInterfaces.h"

#include "engine/object/Component.h"

#include <memory>
#include <type_traits>

namespace Mgr {

class OwnerRef {
public:
    /// No owner.
    OwnerRef() = default;

    /// The owner `p` (null: no owner). O must be a component or a message receiver, so its
    /// death can be seen.
    template <class O>
    static OwnerRef Of(O* p) {
        static_assert(std::is_base_of_v<engine::Component, O> || std::is_base_of_v<Msg::IMsgReceiver, O>,
                      "an owner must be a component or a Msg::IMsgReceiver so its death can be seen");
        if (p == nullptr) {
            return {};
        }
        const engine::Component* c = nullptr;
        const Msg::IMsgReceiver* r = nullptr;
        if constexpr (std::is_base_of_v<engine::Component, O>) {
            c = p;
        }
        if constexpr (std::is_base_of_v<Msg::IMsgReceiver, O>) {
            r = p;
        }
        return Make(c, r);
    }
    /// A receiver seen through its interface (a component behind it is found at run time).
    static OwnerRef OfReceiver(const Msg::IMsgReceiver* r) {
        return r == nullptr ? OwnerRef() : Make(dynamic_cast<const engine::Component*>(r), r);
    }

    /// No owner was given.
    bool Empty() const { return kind_ == Kind::None; }
    /// The owner still exists (false for an empty one).
    bool Alive() const {
        switch (kind_) {
        case Kind::Component:
            return engine::detail::ResolveComponent(component_) != nullptr;
        case Kind::Token:
            return !token_.expired();
        case Kind::None:
        case Kind::Unseen:
            break;
        }
        return false;
    }

    friend bool operator==(const OwnerRef& a, const OwnerRef& b) {
        if (a.kind_ != b.kind_) {
            return false;
        }
        switch (a.kind_) {
        case Kind::Component:
            return a.component_ == b.component_;
        case Kind::Token:
            // Compares the control blocks: stays exact after the owner is gone.
            return !a.token_.owner_before(b.token_) && !b.token_.owner_before(a.token_);
        case Kind::Unseen:
            return a.address_ == b.address_;
        case Kind::None:
            break;
        }
        return true;
    }

private:
    enum class Kind { None, Component, Token, Unseen };
    static OwnerRef Make(const engine::Component* c, const Msg::IMsgReceiver* r) {
        OwnerRef o;
        if (c != nullptr && !c->id().IsNull()) {
            o.kind_ = Kind::Component;
            o.component_ = c->id();
        } else if (r != nullptr) {
            o.kind_ = Kind::Token;
            o.token_ = r->LifeToken();
        } else {
            // A component outside any World that is no receiver: its life cannot be seen, so it
            // never counts as alive (callbacks bound to it never run).
            o.kind_ = Kind::Unseen;
            o.address_ = c;
        }
        return o;
    }

    Kind kind_ = Kind::None;
    engine::ComponentId component_;
    std::weak_ptr<const char> token_;
    const void* address_ = nullptr;
};

} // namespace Mgr

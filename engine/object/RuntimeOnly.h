#pragma once
// A component member that belongs to its life in the scene, not to its settings (a place in a
// system's list, listeners added at run time, hover state): a copy (a clone) starts it afresh,
// and assigning one component to another leaves it as it is. With it a component needs no copy
// constructor of its own, so its Fields() stays the one list of what it carries.
//
//   RuntimeOnly<int, -1> slot_;         // starts at -1, a copy too
//   RuntimeOnly<UIEvent<>> onClick;      // a class type keeps its own interface
#include <type_traits>

namespace engine {
namespace detail {

template <class T>
class RuntimeObject : public T {
public:
    RuntimeObject() = default;
    RuntimeObject(const RuntimeObject&) : T() {}
    RuntimeObject& operator=(const RuntimeObject&) { return *this; }
};

template <class T, auto... kStart>
class RuntimeValue {
public:
    RuntimeValue() = default;
    RuntimeValue(const RuntimeValue&) {}
    RuntimeValue& operator=(const RuntimeValue&) { return *this; }
    RuntimeValue& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    operator T&() { return value_; }
    operator const T&() const { return value_; }

private:
    T value_{kStart...};
};

} // namespace detail

template <class T, auto... kStart>
using RuntimeOnly =
    std::conditional_t<std::is_class_v<T>, detail::RuntimeObject<T>, detail::RuntimeValue<T, kStart...>>;

} // namespace engine

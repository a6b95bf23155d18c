#pragma once
// Component types register by name, so scenes and prefabs can name them.
#include "engine/object/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();
    static void Register(std::string_view name, Factory factory);
    /// A new component of that type, or null for an unknown name.
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool Has(std::string_view name);
    static std::vector<std::string> Names();
};

namespace detail {
struct ComponentRegistrar {
    ComponentRegistrar(std::string_view name, ComponentRegistry::Factory f) {
        ComponentRegistry::Register(name, f);
    }
};
} // namespace detail

} // namespace engine

#define ENGINE_REGISTER_COMPONENT_NAMED(Type, Name)                                                          \
    static const ::engine::detail::ComponentRegistrar s_register_##Name(                                     \
        #Name, []() -> std::unique_ptr<::engine::Component> { return std::make_unique<Type>(); })
/// Registers a component type by its name; put it in the type's .cpp file.
#define ENGINE_REGISTER_COMPONENT(Type) ENGINE_REGISTER_COMPONENT_NAMED(Type, Type)

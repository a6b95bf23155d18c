// The two registries: component types by name, and the engine systems every World makes.
#include "engine/object/ComponentRegistry.h"

#include "engine/object/World.h"
#include "engine/object/detail/WorldInternals.h"

#include <algorithm>

namespace engine {
namespace {

struct RegistryEntry {
    std::string name;
    ComponentRegistry::Factory factory;
};
// Built on first use, because ENGINE_REGISTER_COMPONENT registers during static initialization,
// whose order between .cpp files is not fixed; a plain global vector might not be constructed yet.
std::vector<RegistryEntry>& RegistryEntries() {
    static std::vector<RegistryEntry> entries;
    return entries;
}

} // namespace

std::vector<detail::SystemEntry>& detail::SystemEntries() {
    static std::vector<SystemEntry> entries;
    return entries;
}

void ComponentRegistry::Register(std::string_view name, Factory factory) {
    auto& e = RegistryEntries();
    // Registering a name again swaps its factory in place, so names stay unique and the lookups
    // below can stop at the first match.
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
    // Sorted so that the result does not depend on the order in which .cpp files registered.
    std::sort(out.begin(), out.end());
    return out;
}

void detail::RegisterSystem(int priority, SystemFactory factory, const void* key) {
    auto& e = detail::SystemEntries();
    for (auto& s : e) {
        // The key alone identifies a system: a repeat changes neither the priority nor the factory
        // of the first entry.
        if (s.key == key) {
            return;
        }
    }
    e.push_back({priority, factory, key});
    // World's constructor makes the systems in this order. The sort is stable, so equal priorities
    // keep registration order: 10, 0, 10 becomes 0, the first 10, the second 10.
    std::stable_sort(e.begin(), e.end(), [](const detail::SystemEntry& a, const detail::SystemEntry& b) {
        return a.priority < b.priority;
    });
}

Component* detail::ResolveComponent(ComponentId id) {
    World* w = World::CurrentOrNull();
    return w != nullptr ? w->ResolveComponent(id) : nullptr;
}

} // namespace engine

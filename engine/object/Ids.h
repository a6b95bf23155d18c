#pragma once
#include <cstdint>
#include <functional>

namespace engine {

/// Identity of a scene object: a slot index plus the slot's generation when the id was made.
/// Index 0 is never used, so a zero id is null. Destroying an object bumps its slot's generation,
/// so every id made before no longer matches.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return index == 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

/// Identity of a component, made the same way as ObjectId.
struct ComponentId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return index == 0; }
    friend bool operator==(const ComponentId&, const ComponentId&) = default;
};

} // namespace engine

template <>
struct std::hash<engine::ObjectId> {
    size_t operator()(const engine::ObjectId& id) const noexcept {
        return std::hash<uint64_t>()((uint64_t(id.generation) << 32) | id.index);
    }
};

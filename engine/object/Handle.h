#pragma once
// One kind of identity for everything the engine keeps in slots: the slot's index plus the slot's
// generation when the handle was made. Index 0 is never a slot, so a zero handle is null; freeing
// a slot gives it a new generation, so every handle made before no longer matches.
#include <cstdint>
#include <functional>

namespace engine {

/// `Tag` only keeps handles of different stores apart (an object's handle is not a component's).
template <class Tag>
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool IsNull() const { return index == 0; }
    /// The index and generation in one word (generation high), for hashing and keyed lookups.
    uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

} // namespace engine

template <class Tag>
struct std::hash<engine::Handle<Tag>> {
    size_t operator()(const engine::Handle<Tag>& h) const noexcept { return std::hash<uint64_t>()(h.Key()); }
};

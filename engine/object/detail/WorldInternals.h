#pragma once
// Shared by the World's source files; not part of the engine's interface.
#include "engine/object/Ids.h"
#include "engine/object/WorldSystem.h"

#include <vector>

namespace engine {
class World;
namespace detail {

struct SystemEntry {
    int priority;
    SystemFactory factory;
    const void* key;
};
/// Every registered engine system, by priority; each World makes one of each.
std::vector<SystemEntry>& SystemEntries();

/// Moves an object and its descendants to another scene (no callbacks).
void SetSceneRecursive(World& w, ObjectId id, int scene);

} // namespace detail
} // namespace engine

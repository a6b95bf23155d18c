#pragma once
// The World's raw object records, for the engine's own code on hot paths where a handle's checks
// and repeated lookups cost too much (the object handles themselves, the physics passes). Anything
// else goes through GameObject, Transform and the World's public calls.
#include "engine/object/World.h"

namespace engine::detail {

struct WorldRecords {
    /// The object's record, or null for a destroyed one.
    static ObjectData* Get(World& w, ObjectId id) { return w.Data(id); }
    static const ObjectData* Get(const World& w, ObjectId id) { return w.Data(id); }
};

} // namespace engine::detail

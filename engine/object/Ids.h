#pragma once
#include "engine/object/Handle.h"

namespace engine {

/// Identity of a scene object. Destroying an object gives its slot a new generation, so every id
/// made before no longer matches.
using ObjectId = Handle<struct ObjectTag>;

/// Identity of a component, made the same way as ObjectId.
using ComponentId = Handle<struct ComponentTag>;

} // namespace engine

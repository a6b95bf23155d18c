#pragma once
// Scene dumps for traces and tests: a node is
//   {"name", "active", "pos": [x, y, z] (world), "components": [{"type", "enabled", "fields"}],
//    "children": [...]}
// A target is an object's name (the first object of that name, active or not), a path "A/B/C"
// from a scene root, "tag:TAG" (the first active object with that tag) or "/" (every loaded
// scene's root objects, as the children of a node named "/").
#include "engine/object/GameObject.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

/// The node path of an object from its scene root ("Root/Child/Leaf").
std::string NodePath(ObjectId id);
/// The object a dump target names, or a null handle ("/" gives a null handle too).
GameObject FindTarget(std::string_view target);
nlohmann::json DumpNode(GameObject go);
/// The tree for a target, or null when the target is missing.
nlohmann::json DumpTarget(std::string_view target);

} // namespace engine

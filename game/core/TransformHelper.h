#pragma once
// The deep search of a node's descendants by name.
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"

#include <string_view>
#include <type_traits>

namespace Helper {

class TransformHelper {
public:
    /// The first descendant of `trans` named `targetName` (never `trans` itself), depth first,
    /// testing each node's direct children by name before descending into them; a null handle
    /// when there is none.
    static engine::Transform FindDeepNode(engine::Transform trans, std::string_view targetName);

    /// The node found by FindDeepNode itself (T = engine::Transform or engine::GameObject), or the
    /// component of kind T on it (null when it has none: the search does not go on past it).
    template <class T>
    static auto FindDeepTransform(engine::Transform trans, std::string_view targetName) {
        const engine::Transform found = FindDeepNode(trans, targetName);
        if constexpr (std::is_same_v<T, engine::Transform>) {
            return found;
        } else if constexpr (std::is_same_v<T, engine::GameObject>) {
            return found.gameObject();
        } else {
            return found ? found.gameObject().GetComponent<T>() : static_cast<T*>(nullptr);
        }
    }
};

} // namespace Helper

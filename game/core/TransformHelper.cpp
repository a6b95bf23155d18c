#include "game/core/TransformHelper.h"

#include <vector>

namespace Helper {

engine::Transform TransformHelper::FindDeepNode(engine::Transform trans, std::string_view targetName) {
    if (!trans) {
        return {};
    }
    if (engine::Transform t = trans.Find(targetName)) {
        return t;
    }
    // The recursive order, kept on an explicit stack: a deep hierarchy from a file cannot
    // exhaust the call stack.
    struct Frame {
        engine::Transform node;
        int next = 0;
    };
    std::vector<Frame> stack{{trans, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node.childCount()) {
            stack.pop_back();
            continue;
        }
        const engine::Transform child = top.node.GetChild(top.next++);
        if (engine::Transform t = child.Find(targetName)) {
            return t;
        }
        stack.push_back({child, 0});
    }
    return {};
}

} // namespace Helper

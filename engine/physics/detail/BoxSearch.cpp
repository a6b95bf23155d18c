#include "engine/physics/detail/BoxSearch.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace engine::detail {

void BoxSearch::Clear() {
    boxes_.clear();
    first_.clear();
    found_.clear();
}

uint32_t BoxSearch::Add(const btVector3& lo, const btVector3& hi) {
    boxes_.push_back({lo, hi});
    return static_cast<uint32_t>(boxes_.size() - 1);
}

void BoxSearch::Pack(std::span<const btDbvt> trees) {
    nodes_.clear();
    objects_.assign(1, nullptr);
    for (const btDbvt& tree : trees) {
        PackTree(tree); // one after the other: a walk through the array does them in turn
    }
}

void BoxSearch::PackTree(const btDbvt& tree) {
    if (tree.m_root == nullptr) {
        return;
    }
    // Depth first, the second child first; a subtree's slot is closed (given the index past the
    // subtree) once everything under it has been packed.
    constexpr uint32_t kOpen = ~0u;
    stack_.clear();
    stack_.emplace_back(tree.m_root, kOpen);
    do {
        const auto [n, close] = stack_.back();
        stack_.pop_back();
        if (close != kOpen) {
            nodes_[close].skip = static_cast<uint32_t>(nodes_.size());
            continue;
        }
        const auto slot = static_cast<uint32_t>(nodes_.size());
        Node& node = nodes_.emplace_back();
        std::memcpy(node.lo, n->volume.Mins().m_floats, sizeof(node.lo));
        std::memcpy(node.hi, n->volume.Maxs().m_floats, sizeof(node.hi));
        node.skip = slot + 1;
        if (n->isleaf()) {
            node.object = static_cast<uint32_t>(objects_.size());
            const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
            objects_.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            continue;
        }
        node.object = 0;
#if defined(__SSE2__)
        // The first child is packed only after all of the second's subtree: fetched meanwhile.
        _mm_prefetch(reinterpret_cast<const char*>(n->childs[0]), _MM_HINT_T0);
#endif
        stack_.emplace_back(nullptr, slot);
        stack_.emplace_back(n->childs[0], kOpen);
        stack_.emplace_back(n->childs[1], kOpen);
    } while (!stack_.empty());
}

void BoxSearch::Run() {
    const auto count = static_cast<uint32_t>(nodes_.size());
    const Node* nodes = nodes_.data();
    const btCollisionObject* const* objects = objects_.data();
    const size_t leaves = objects_.size() - 1;
    first_.resize(boxes_.size() + 1);
    size_t used = 0;
    for (size_t b = 0; b < boxes_.size(); ++b) {
        first_[b] = static_cast<uint32_t>(used);
        // btDbvt's Intersect: lo <= the node's hi and hi >= its lo on x, y and z (false for a
        // NaN), all three axes at once.
#if defined(__SSE2__)
        const __m128 lo = _mm_loadu_ps(boxes_[b].lo.m_floats);
        const __m128 hi = _mm_loadu_ps(boxes_[b].hi.m_floats);
        auto meets = [&](const Node& n) {
            const __m128 below = _mm_cmple_ps(_mm_load_ps(n.lo), hi);
            const __m128 above = _mm_cmpge_ps(_mm_load_ps(n.hi), lo);
            return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
        };
#else
        const btDbvtVolume bounds = btDbvtVolume::FromMM(boxes_[b].lo, boxes_[b].hi);
        auto meets = [&](const Node& n) {
            return Intersect(btDbvtVolume::FromMM(btVector3(n.lo[0], n.lo[1], n.lo[2]),
                                                  btVector3(n.hi[0], n.hi[1], n.hi[2])),
                             bounds);
        };
#endif
        // Room for every leaf, each written as it is tested and kept only when met; a node met
        // leads on into its subtree, one missed past it.
        if (found_.size() < used + leaves + 1) {
            found_.resize(std::max(2 * found_.size(), used + leaves + 1));
        }
        const btCollisionObject** out = found_.data() + used;
        size_t n = 0;
        for (uint32_t i = 0; i < count;) {
            const Node& node = nodes[i];
            const bool met = meets(node);
            out[n] = objects[node.object];
            n += met && node.object != 0 ? 1 : 0;
            i = met ? i + 1 : node.skip;
        }
        used += n;
    }
    first_[boxes_.size()] = static_cast<uint32_t>(used);
}

} // namespace engine::detail

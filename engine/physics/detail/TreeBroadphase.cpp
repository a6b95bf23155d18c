#include "engine/physics/detail/TreeBroadphase.h"

#include "engine/physics/detail/PairCache.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine::detail {

namespace {

// Bullet's own test (every `<=` of both boxes' bounds holds), four floats at a time; the fourth
// lane is padding and left out.
inline bool Meet(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__SSE__)
    const btScalar* aMin = a.Mins();
    const btScalar* aMax = a.Maxs();
    const btScalar* bMin = b.Mins();
    const btScalar* bMax = b.Maxs();
    const __m128 below = _mm_cmple_ps(_mm_loadu_ps(aMin), _mm_loadu_ps(bMax));
    const __m128 above = _mm_cmple_ps(_mm_loadu_ps(bMin), _mm_loadu_ps(aMax));
    return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
#else
    return Intersect(a, b);
#endif
}

// The stage lists of the proxies, linked as Bullet links them.
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) {
        list->links[0] = item;
    }
    list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0]) {
        item->links[0]->links[1] = item->links[1];
    } else {
        list = item->links[1];
    }
    if (item->links[1]) {
        item->links[1]->links[0] = item->links[0];
    }
}

} // namespace

TreeBroadphase::TreeBroadphase(btOverlappingPairCache* pairCache)
    : btDbvtBroadphase(pairCache), ours_(dynamic_cast<PairCache*>(m_paircache)), stack_(128) {}

void TreeBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    Collide(dispatcher);
    performDeferredRemoval(dispatcher);
}

void TreeBroadphase::Offer(const btDbvtNode* a, const btDbvtNode* b) {
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (ours_) {
        ours_->addOverlappingPair(pa, pb);
    } else {
        m_paircache->addOverlappingPair(pa, pb);
    }
    ++m_newpairs;
}

// Bullet pushes every child pair and tests it when popped; a pair that fails gives nothing, so
// leaving it off the stack keeps the order of the rest. Only pairs known to meet (and the pairs of
// a subtree with itself) are on the stack.
void TreeBroadphase::Walk(const btDbvtNode* root0, const btDbvtNode* root1) {
    if (!root0 || !root1 || (root0 != root1 && !Meet(root0->volume, root1->volume))) {
        return;
    }
    NodePair* stack = stack_.data();
    size_t room = stack_.size();
    size_t depth = 0;
    stack[depth++] = {root0, root1};
    do {
        const NodePair p = stack[--depth];
        if (depth + 4 > room) {
            stack_.resize(room * 2);
            stack = stack_.data();
            room = stack_.size();
        }
        // Written either way and kept only if the boxes meet: no branch to guess wrong.
        const auto push = [&](const btDbvtNode* a, const btDbvtNode* b) {
            stack[depth] = {a, b};
            depth += Meet(a->volume, b->volume) ? 1 : 0;
        };
        if (p.a == p.b) {
            if (p.a->isinternal()) {
                const btDbvtNode* c0 = p.a->childs[0];
                const btDbvtNode* c1 = p.a->childs[1];
                // A leaf against itself gives nothing.
                if (c0->isinternal()) {
                    stack[depth++] = {c0, c0};
                }
                if (c1->isinternal()) {
                    stack[depth++] = {c1, c1};
                }
                push(c0, c1);
            }
        } else if (p.a->isinternal()) {
            if (p.b->isinternal()) {
                push(p.a->childs[0], p.b->childs[0]);
                push(p.a->childs[1], p.b->childs[0]);
                push(p.a->childs[0], p.b->childs[1]);
                push(p.a->childs[1], p.b->childs[1]);
            } else {
                push(p.a->childs[0], p.b);
                push(p.a->childs[1], p.b);
            }
        } else if (p.b->isinternal()) {
            push(p.a, p.b->childs[0]);
            push(p.a, p.b->childs[1]);
        } else {
            Offer(p.a, p.b);
        }
    } while (depth > 0);
}

// Step for step btDbvtBroadphase::collide (without its profiling and its accurate-sleeping
// option, both off in Bullet's build).
void TreeBroadphase::Collide(btDispatcher* dispatcher) {
    // Optimise the trees a little.
    m_sets[0].optimizeIncremental(1 + (m_sets[0].m_leaves * m_dupdates) / 100);
    if (m_fixedleft) {
        const int count = 1 + (m_sets[1].m_leaves * m_fupdates) / 100;
        m_sets[1].optimizeIncremental(1 + (m_sets[1].m_leaves * m_fupdates) / 100);
        m_fixedleft = btMax<int>(0, m_fixedleft - count);
    }
    // The proxies that have not moved for a full round of stages go to the resting tree.
    m_stageCurrent = (m_stageCurrent + 1) % STAGECOUNT;
    btDbvtProxy* current = m_stageRoots[m_stageCurrent];
    if (current) {
        do {
            btDbvtProxy* next = current->links[1];
            ListRemove(current, m_stageRoots[current->stage]);
            ListAppend(current, m_stageRoots[STAGECOUNT]);
            m_sets[0].remove(current->leaf);
            ATTRIBUTE_ALIGNED16(btDbvtVolume)
            curAabb = btDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax);
            current->leaf = m_sets[1].insert(curAabb, current);
            current->stage = STAGECOUNT;
            current = next;
        } while (current);
        m_fixedleft = m_sets[1].m_leaves;
        m_needcleanup = true;
    }
    // The moving tree against the resting one, then against itself.
    if (m_deferedcollide) {
        Walk(m_sets[0].m_root, m_sets[1].m_root);
        Walk(m_sets[0].m_root, m_sets[0].m_root);
    }
    // Drop a share of the pairs whose leaves no longer meet, going round the array.
    if (m_needcleanup) {
        btBroadphasePairArray& pairs = m_paircache->getOverlappingPairArray();
        if (pairs.size() > 0) {
            int ni = btMin(pairs.size(), btMax<int>(m_newpairs, (pairs.size() * m_cupdates) / 100));
            // The pass reads each pair's proxies and their leaves, far apart in memory: fetched
            // some pairs ahead (a removal moves the last pair in, which only wastes a fetch).
            constexpr int kProxiesAhead = 16, kLeavesAhead = 8;
            // (m_cid + i) % pairs.size(), mostly without the division.
            const auto at = [&](int i) -> btBroadphasePair& {
                int k = m_cid + i;
                if (k >= pairs.size()) {
                    k -= pairs.size();
                    if (k >= pairs.size()) {
                        k %= pairs.size();
                    }
                }
                return pairs[k];
            };
            for (int i = 0; i < ni; ++i) {
                if (i + kProxiesAhead < ni) {
                    const btBroadphasePair& q = at(i + kProxiesAhead);
                    __builtin_prefetch(q.m_pProxy0);
                    __builtin_prefetch(q.m_pProxy1);
                }
                if (i + kLeavesAhead < ni) {
                    const btBroadphasePair& q = at(i + kLeavesAhead);
                    __builtin_prefetch(static_cast<const btDbvtProxy*>(q.m_pProxy0)->leaf);
                    __builtin_prefetch(static_cast<const btDbvtProxy*>(q.m_pProxy1)->leaf);
                }
                btBroadphasePair& p = at(i);
                auto* pa = static_cast<btDbvtProxy*>(p.m_pProxy0);
                auto* pb = static_cast<btDbvtProxy*>(p.m_pProxy1);
                if (!Intersect(pa->leaf->volume, pb->leaf->volume)) {
                    m_paircache->removeOverlappingPair(pa, pb, dispatcher);
                    --ni;
                    --i;
                }
            }
            if (pairs.size() > 0) {
                m_cid = (m_cid + ni) % pairs.size();
            } else {
                m_cid = 0;
            }
        }
    }
    ++m_pid;
    m_newpairs = 1;
    m_needcleanup = false;
    if (m_updates_call > 0) {
        m_updates_ratio = m_updates_done / static_cast<btScalar>(m_updates_call);
    } else {
        m_updates_ratio = 0;
    }
    m_updates_done /= 2;
    m_updates_call /= 2;
}

} // namespace engine::detail

#include "engine/physics/detail/PairCache.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>
#include <cassert>

namespace engine::detail {

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
        return false;
    }
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return !(a->isStaticObject() && b->isStaticObject() && a->hasContactResponse() &&
             b->hasContactResponse());
}

// The broadphase offers every overlapping pair each step, the known ones again: only a pair that
// was not in the array before is new. A known pair is found and left as it is before the filter
// is asked, which reads both objects (in a big level, lines long out of the cache): Bullet's add
// would leave it as it is too, whatever the filter says, and only its answer differs, which the
// broadphase never reads (it gives no pair when the filter refuses a known one; this gives the
// pair). (With the filter final and defined here, the compiler calls it without the virtual call.)
btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    if (btBroadphasePair* known = btHashedOverlappingPairCache::findPair(proxy0, proxy1)) {
        return known;
    }
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Link(proxy0, proxy1);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    void* user = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Unlink(proxy0, proxy1);
    }
    return user;
}

void PairCache::Link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    partners_[a].push_back(b);
    partners_[b].push_back(a);
}

void PairCache::Unlink(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    auto drop = [this](const btBroadphaseProxy* from, const btBroadphaseProxy* partner) {
        auto it = partners_.find(from);
        assert(it != partners_.end() && "a pair of the cache is missing from its partner lists");
        if (it == partners_.end()) {
            return;
        }
        std::vector<btBroadphaseProxy*>& list = it->second;
        auto at = std::find(list.begin(), list.end(), partner);
        assert(at != list.end() && "a pair of the cache is missing from its partner lists");
        if (at != list.end()) {
            *at = list.back();
            list.pop_back();
        }
    };
    drop(a, b);
    drop(b, a);
}

void PairCache::IndicesOf(btBroadphaseProxy* proxy, std::vector<int>& out) {
    auto it = partners_.find(proxy);
    if (it == partners_.end()) {
        return;
    }
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* partner : it->second) {
        const btBroadphasePair* pair = findPair(proxy, partner);
        assert(pair != nullptr && "a partner list names a pair the cache does not hold");
        if (pair != nullptr) {
            out.push_back(static_cast<int>(pair - first));
        }
    }
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (cleaned) {
        return;
    }
    // Bullet's pass drops the algorithms in the order of the pair array (each one may release a
    // manifold, which moves the dispatcher's last manifold into its place).
    indices_.clear();
    IndicesOf(proxy, indices_);
    std::sort(indices_.begin(), indices_.end());
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (int i : indices_) {
        cleanOverlappingPair(pairs[i], dispatcher);
    }
}

void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (cleaned) {
        partners_.erase(proxy);
        return;
    }
    // Bullet's pass walks the array upwards and removes a matching pair where it stands, which
    // moves the last pair into its place and looks at that place again. Of the places still to
    // visit, only the highest can be the last one: then the pair moved down is this proxy's too,
    // and it is the next to go.
    indices_.clear();
    IndicesOf(proxy, indices_);
    std::sort(indices_.begin(), indices_.end());
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    size_t lo = 0, hi = indices_.size();
    while (lo < hi) {
        const int i = indices_[lo];
        const int last = pairs.size() - 1;
        removeOverlappingPair(pairs[i].m_pProxy0, pairs[i].m_pProxy1, dispatcher);
        if (i != last && indices_[hi - 1] == last) {
            --hi; // the pair now at i is the one that stood last
        } else {
            ++lo;
        }
    }
    partners_.erase(proxy);
}

void PairCache::RemovePairsOfAll(std::span<btBroadphaseProxy* const> proxies, btDispatcher* dispatcher) {
    indices_.clear();
    for (btBroadphaseProxy* proxy : proxies) {
        IndicesOf(proxy, indices_);
    }
    // A pair of two of them is listed twice.
    std::sort(indices_.begin(), indices_.end());
    indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
    const btBroadphasePairArray& pairs = getOverlappingPairArray();
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> doomed;
    doomed.reserve(indices_.size());
    for (int i : indices_) {
        doomed.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
    }
    for (const auto& [a, b] : doomed) {
        removeOverlappingPair(a, b, dispatcher);
    }
}

size_t PairCache::PartnerCount(const btBroadphaseProxy* proxy) const {
    auto it = partners_.find(proxy);
    return it == partners_.end() ? 0 : it->second.size();
}

} // namespace engine::detail

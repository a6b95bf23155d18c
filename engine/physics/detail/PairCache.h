#pragma once
// Bullet's hashed pair cache, with each proxy's partners listed beside it.
//
// Bullet finds the pairs of one proxy by a pass over every pair, twice when an object leaves the
// world (once to drop the pairs' algorithms, once to drop the pairs) and once when its filter
// changes. With some ten thousand pairs and hundreds of objects leaving or coming back each step
// (a ball in flight to the gun comes back with a new radius every frame) those passes were most
// of a step. This cache keeps a list of partners for each proxy, finds the pairs through the hash
// table, and then works on them in the order the passes would have met them: the pair array,
// the hash table and the dispatcher's manifolds end exactly as Bullet's own cache leaves them.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <span>
#include <unordered_map>
#include <vector>

namespace engine::detail {

/// Pairs by layer (group against mask both ways), and none of two static solid bodies: the balls
/// of the enemies among themselves never matter, so they stay out of the pair cache entirely.
struct LayerPairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

class PairCache final : public btHashedOverlappingPairCache {
public:
    /// Filters the pairs with a LayerPairFilter of its own (called without a virtual call).
    void FilterByLayers() { setOverlapFilterCallback(&layers_); }

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    /// Removes every pair that holds one of `proxies`, in the order of the pair array as it is
    /// now (the order a pass that collects them first and removes them after would take).
    void RemovePairsOfAll(std::span<btBroadphaseProxy* const> proxies, btDispatcher* dispatcher);

    /// While set, the per-proxy passes Bullet makes when an object leaves do nothing: the caller
    /// has removed that object's pairs already (RemovePairsOfAll).
    bool cleaned = false;

    /// How many pairs hold `proxy` (for tests).
    size_t PartnerCount(const btBroadphaseProxy* proxy) const;

private:
    void Link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    /// The indices in the pair array of `proxy`'s pairs, appended to `out`.
    void IndicesOf(btBroadphaseProxy* proxy, std::vector<int>& out);

    LayerPairFilter layers_;
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
    std::vector<int> indices_;
};

} // namespace engine::detail

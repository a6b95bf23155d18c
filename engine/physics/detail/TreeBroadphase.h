#pragma once
// Bullet's two-tree broadphase with a quicker search for its pairs each step.
//
// The step's pair search walks the moving tree against the resting one and against itself. Bullet
// walks them with a stack it resizes on every call, a virtual call for every leaf pair and a box
// test for each pair it pops, most of them pairs that do not meet. This walk keeps its stack,
// tests the children's boxes (four floats at a time) before they go on the stack and hands the
// leaf pairs straight to the pair cache. It meets the pairs in the very order Bullet's walk does
// and keeps Bullet's tree upkeep, stage rotation and counters, so the pair array, and with it the
// whole simulation, stays the same bit for bit.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace engine::detail {

class PairCache;

class TreeBroadphase final : public btDbvtBroadphase {
public:
    explicit TreeBroadphase(btOverlappingPairCache* pairCache);

    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

private:
    struct NodePair {
        const btDbvtNode* a;
        const btDbvtNode* b;
    };

    /// btDbvtBroadphase::collide, with the walks below.
    void Collide(btDispatcher* dispatcher);
    /// Offers every pair of leaves of `root0` and `root1` whose boxes meet to the pair cache, in
    /// the order of btDbvt::collideTTpersistentStack; a tree against itself gives each pair once.
    void Walk(const btDbvtNode* root0, const btDbvtNode* root1);
    void Offer(const btDbvtNode* a, const btDbvtNode* b);

    PairCache* ours_ = nullptr; // the cache when it is the engine's (called without a virtual call)
    std::vector<NodePair> stack_;
};

} // namespace engine::detail

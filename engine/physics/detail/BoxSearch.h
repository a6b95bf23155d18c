#pragma once
// Many boxes looked up in Bullet's broadphase trees at once.
//
// The CCD sweeps of a step each want the broadphase leaves their swept box meets, and each walk
// of Bullet's tree from its root chases pointers through nodes spread over the heap: in a big
// level the tree leaves the cache and every walk pays for it again. Here the trees are first
// copied, node after node in the order their own depth-first walk meets them (the second child
// first, as aabbTest goes), into one packed array where a node keeps the place past its subtree.
// A box's walk is then a pass forward through that array, skipping the subtrees it misses: the
// same nodes tested, in the same order, so its leaves come out exactly as aabbTest gives them.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <span>
#include <vector>

class btCollisionObject;

namespace engine::detail {

class BoxSearch {
public:
    /// Forgets the boxes and what was found for them.
    void Clear();
    /// Adds the box [lo, hi] and gives its number (0, 1, ... in the order added).
    uint32_t Add(const btVector3& lo, const btVector3& hi);
    size_t Size() const { return boxes_.size(); }

    /// Copies `trees` (a leaf's data is its broadphase proxy), for as many runs as they stay as
    /// they are.
    void Pack(std::span<const btDbvt> trees);
    /// The number of nodes packed.
    size_t Nodes() const { return nodes_.size(); }
    /// Finds, for every box, the packed leaves whose volumes meet it (touching counts) and whose
    /// ancestors' all do: all of the first tree's before the second's, each tree's in the order
    /// of aabbTest's walk.
    void Run();
    /// The client objects of what Run found for box `box`.
    std::span<const btCollisionObject* const> Found(uint32_t box) const {
        return {found_.data() + first_[box], found_.data() + first_[box + 1]};
    }

private:
    struct alignas(16) Bounds {
        btVector3 lo, hi;
    };
    // A node of the packed trees: its volume, with the index past its subtree in the spare lane of
    // the low corner and, for a leaf, its object's index in objects_ in that of the high corner.
    struct alignas(32) Node {
        btScalar lo[3];
        uint32_t skip;
        btScalar hi[3];
        uint32_t object; // 0 for an internal node
    };
    void PackTree(const btDbvt& tree);

    std::vector<Bounds> boxes_;
    std::vector<Node> nodes_;
    std::vector<const btCollisionObject*> objects_{nullptr};    // [0]: what an internal node points at
    std::vector<std::pair<const btDbvtNode*, uint32_t>> stack_; // node, or the slot to close
    std::vector<uint32_t> first_;                               // box i's are found_[first_[i]..)
    std::vector<const btCollisionObject*> found_;               // with room beyond what was found
};

} // namespace engine::detail

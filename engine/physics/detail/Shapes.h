#pragma once
// The Bullet shapes the physics world makes beyond Bullet's own.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Math.h"

namespace engine::detail {

/// A box that keeps the half extents it was made with (Bullet keeps them less its margin, which
/// does not round-trip exactly), so that asking for the same size again changes nothing.
class BoxShape : public btBoxShape {
public:
    /// `halfExtents` as asked; `actual` is what the box is made with (clamped by the caller).
    BoxShape(const Vec3& halfExtents, const btVector3& actual);
    ~BoxShape() override;
    const Vec3& HalfExtents() const { return halfExtents_; }

private:
    Vec3 halfExtents_;
};

/// A compound whose child array can be cut to its size (Bullet's array only ever doubles), with
/// or without a tree over its children (fixed for its life).
class Compound : public btCompoundShape {
public:
    explicit Compound(bool tree = true);
    ~Compound() override;
    /// Gives back the array's room beyond its children when that is more than a little (removals
    /// leave a little; growth by doubling leaves up to as much again).
    void Trim();

    /// What a pair test needs of the children, made on first use and again after they change.
    struct Index {
        int revision = -1;
        bool spheres = false; ///< every child is a sphere (and the compound has no scale)
        int axis = 0;         ///< the local axis the children spread farthest along
        btScalar largest = 0; ///< radius of the largest child sphere
        std::vector<std::pair<btScalar, int>> order; ///< (centre along `axis`, child), ascending
    };
    const Index& ChildIndex() const;
    /// The compound as one of these, or null for a compound made elsewhere.
    static const Compound* Of(const btCollisionShape& shape);

private:
    mutable std::unique_ptr<Index> index_;
};

/// True when a list of `size` in room for `capacity` is worth cutting down.
inline bool TooRoomy(size_t size, size_t capacity) {
    return capacity - size > size / 16 + 1;
}

} // namespace engine::detail

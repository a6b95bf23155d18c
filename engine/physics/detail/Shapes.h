#pragma once
// The Bullet shapes the physics world makes beyond Bullet's own.
#include <btBulletCollisionCommon.h>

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

/// A compound (with its tree of children) whose child array can be cut to its size: Bullet's
/// array only ever doubles.
class Compound : public btCompoundShape {
public:
    Compound();
    ~Compound() override;
    /// Gives back the array's room beyond its children when that is more than a little (removals
    /// leave a little; growth by doubling leaves up to as much again).
    void Trim();
};

/// True when a list of `size` in room for `capacity` is worth cutting down.
inline bool TooRoomy(size_t size, size_t capacity) {
    return capacity - size > size / 16 + 1;
}

} // namespace engine::detail

// The shapes' virtual functions are emitted here, with Bullet's inline ones they do not override.
// At -O3, GCC takes some of those (btBoxShape::getPlane, the child array's copies) for reading
// uninitialized memory that they write first; that one check is off for this file only.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "engine/physics/detail/Shapes.h"

namespace engine::detail {

BoxShape::BoxShape(const Vec3& halfExtents, const btVector3& actual)
    : btBoxShape(actual), halfExtents_(halfExtents) {}

BoxShape::~BoxShape() = default;

Compound::Compound() : btCompoundShape(true, 0) {}

Compound::~Compound() = default;

void Compound::Trim() {
    const int n = m_children.size();
    if (!TooRoomy(static_cast<size_t>(n), static_cast<size_t>(m_children.capacity()))) {
        return;
    }
    btAlignedObjectArray<btCompoundShapeChild> kept;
    kept.reserve(n);
    for (int i = 0; i < n; ++i) {
        kept.push_back(m_children[i]);
    }
    m_children.clear(); // frees the old array
    m_children.reserve(n);
    for (int i = 0; i < n; ++i) {
        m_children.push_back(kept[i]);
    }
}

} // namespace engine::detail

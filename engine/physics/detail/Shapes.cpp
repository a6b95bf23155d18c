// The shapes' virtual functions are emitted here, with Bullet's inline ones they do not override.
// At -O3, GCC takes some of those (btBoxShape::getPlane, the child array's copies) for reading
// uninitialized memory that they write first; that one check is off for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/physics/detail/Shapes.h"

#include <algorithm>

namespace engine::detail {

BoxShape::BoxShape(const Vec3& halfExtents, const btVector3& actual)
    : btBoxShape(actual), halfExtents_(halfExtents) {}

BoxShape::~BoxShape() = default;

namespace {
// Marks the compounds made here (the shape's user pointer points at it).
const char kCompoundTag = 0;
} // namespace

Compound::Compound(bool tree) : btCompoundShape(tree, 0) {
    setUserPointer(const_cast<char*>(&kCompoundTag));
}

const Compound* Compound::Of(const btCollisionShape& shape) {
    return shape.getUserPointer() == &kCompoundTag ? static_cast<const Compound*>(&shape) : nullptr;
}

const Compound::Index& Compound::ChildIndex() const {
    if (!index_) {
        index_ = std::make_unique<Index>();
    }
    Index& index = *index_;
    if (index.revision == m_updateRevision) {
        return index;
    }
    index.revision = m_updateRevision;
    index.order.clear();
    index.largest = 0;
    index.spheres = getLocalScaling() == btVector3(1, 1, 1);
    for (int i = 0; i < m_children.size() && index.spheres; ++i) {
        if (m_children[i].m_childShape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
            index.spheres = false;
        } else {
            index.largest = std::max(
                index.largest, static_cast<const btSphereShape*>(m_children[i].m_childShape)->getRadius());
        }
    }
    if (!index.spheres) {
        return index;
    }
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < m_children.size(); ++i) {
        lo.setMin(m_children[i].m_transform.getOrigin());
        hi.setMax(m_children[i].m_transform.getOrigin());
    }
    index.axis = m_children.size() > 0 ? (hi - lo).maxAxis() : 0;
    index.order.reserve(static_cast<size_t>(m_children.size()));
    for (int i = 0; i < m_children.size(); ++i) {
        index.order.emplace_back(m_children[i].m_transform.getOrigin()[index.axis], i);
    }
    std::sort(index.order.begin(), index.order.end());
    return index;
}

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

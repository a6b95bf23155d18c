// The physics world's queries: a box swept through the world and a sphere laid on it, each hit
// named by its shape.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::FromBt;
using detail::MakeBox;
using detail::ToBt;

namespace {

// A cast box is swept exactly, corners included.
constexpr float kCastMarginShare = 0.01f;

// Collects every hit of a sweep. Compounds are set aside and swept child by child afterwards
// (SweepCompound), because Bullet's own compound sweep tests every child whose AABB meets the
// whole swept volume's AABB, which for a long cast is most of them.
struct AllConvexHits : btCollisionWorld::ConvexResultCallback {
    uint32_t mask;
    struct Hit {
        const btCollisionObject* object;
        int child;
        float fraction;
        btVector3 point;
    };
    std::vector<Hit> hits;
    std::vector<const btCollisionObject*> compounds;
    int currentChild = -1;
    explicit AllConvexHits(uint32_t m) : mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) {
            return false;
        }
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getCollisionShape()->isCompound()) {
            const_cast<AllConvexHits*>(this)->compounds.push_back(obj);
            return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : currentChild;
        hits.push_back({r.m_hitCollisionObject, child, r.m_hitFraction, r.m_hitPointLocal});
        // Leave m_closestHitFraction at 1 so nothing farther along the path is culled.
        return m_closestHitFraction;
    }
};

// Slab test of the segment a..b against an AABB.
bool SegmentHitsAabb(const btVector3& a, const btVector3& b, const btVector3& mn, const btVector3& mx) {
    float t0 = 0.0f, t1 = 1.0f;
    btVector3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < mn[i] || a[i] > mx[i]) {
                return false;
            }
            continue;
        }
        float inv = 1.0f / d[i];
        float ta = (mn[i] - a[i]) * inv, tb = (mx[i] - a[i]) * inv;
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

void SweepCompound(const btConvexShape* cast, const btVector3& castHalf, const btTransform& from,
                   const btTransform& to, const btCollisionObject* obj, AllConvexHits& sweep) {
    auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
    const btTransform& world = obj->getWorldTransform();
    // Culling in the cast box's own frame: there the swept volume is the box moved along one
    // segment, so a child's bounding sphere grown onto the box is an exact slab test, without the
    // growth a rotated box's AABB brings (the enemies' joints all turn).
    const btMatrix3x3 toBox = from.getBasis().transpose();
    const btVector3 path = toBox * (to.getOrigin() - from.getOrigin());
    const btMatrix3x3 childToBox = toBox * world.getBasis();
    const btVector3 originInBox = toBox * (world.getOrigin() - from.getOrigin());
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        const btTransform& local = compound->getChildTransform(i);
        btScalar radius;
        btVector3 centre;
        if (child->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            radius = static_cast<const btSphereShape*>(child)->getRadius();
            centre = local.getOrigin();
        } else {
            btVector3 mn, mx;
            child->getAabb(local, mn, mx);
            centre = 0.5f * (mn + mx);
            radius = 0.5f * (mx - mn).length();
        }
        // Where the child is in the box's frame; it meets the sweep when the segment it draws
        // relative to the moving box enters the box grown by its radius.
        const btVector3 p = originInBox + childToBox * centre;
        const btVector3 grown = castHalf + btVector3(radius, radius, radius) * 1.001f;
        if (!SegmentHitsAabb(p, p - path, -grown, grown)) {
            continue;
        }
        sweep.currentChild = i;
        btCollisionWorld::objectQuerySingle(cast, from, to, const_cast<btCollisionObject*>(obj), child,
                                            world * local, sweep, 0.0f);
    }
    sweep.currentChild = -1;
}

struct AllContacts : btCollisionWorld::ContactResultCallback {
    uint32_t mask;
    const btCollisionObject* probe;
    struct Hit {
        const btCollisionObject* object;
        int child;
        btVector3 point;
    };
    std::vector<Hit> hits;
    AllContacts(uint32_t m, const btCollisionObject* p) : mask(m), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (w0->getCollisionObject() == probe) {
            hits.push_back({w1->getCollisionObject(), index1, cp.getPositionWorldOnB()});
        } else {
            hits.push_back({w0->getCollisionObject(), index0, cp.getPositionWorldOnA()});
        }
        return 0;
    }
};

} // namespace

std::vector<CastHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents,
                                              const Quat& orientation, const Vec3& direction,
                                              float maxDistance, uint32_t layerMask) {
    Impl& w = *m_impl;
    std::vector<CastHit> out;
    Vec3 dir = NormalizedOrZero(direction);
    if (layerMask == 0 || dir == Vec3(0.0f) || !(maxDistance >= 0.0f)) {
        return out;
    }
    w.Flush();
    auto box = MakeBox(halfExtents, kCastMarginShare);
    btTransform from = ToBt(center, orientation);
    btTransform to = ToBt(center + dir * maxDistance, orientation);

    // Shapes the box already overlaps at its start count as hits at distance 0.
    btCollisionObject probe;
    probe.setCollisionShape(box.get());
    probe.setWorldTransform(from);
    AllContacts start(layerMask, &probe);
    w.world.contactTest(&probe, start);

    AllConvexHits sweep(layerMask);
    if (maxDistance > 0.0f) {
        w.world.convexSweepTest(box.get(), from, to, sweep, 0.0f);
        for (const btCollisionObject* obj : sweep.compounds) {
            SweepCompound(box.get(), ToBt(glm::max(halfExtents, Vec3(1e-4f))), from, to, obj, sweep);
        }
    }

    struct Found {
        CastHit hit;
        uint64_t serial;
    };
    std::vector<Found> found;
    for (const auto& h : start.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back({{s, BodyOf(s), FromBt(h.point), 0.0f}, w.shapes.At(s.index).serial});
        }
    }
    for (const auto& h : sweep.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back(
                {{s, BodyOf(s), FromBt(h.point), h.fraction * maxDistance}, w.shapes.At(s.index).serial});
        }
    }
    // Nearest first, each shape once (its nearest hit); ties in creation order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
    });
    std::vector<uint64_t> seen;
    seen.reserve(found.size());
    for (const auto& f : found) {
        if (std::find(seen.begin(), seen.end(), f.serial) != seen.end()) {
            continue;
        }
        seen.push_back(f.serial);
        out.push_back(f.hit);
    }
    return out;
}

std::vector<ShapeId> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask) {
    Impl& w = *m_impl;
    std::vector<ShapeId> out;
    if (layerMask == 0 || !(radius > 0.0f)) {
        return out;
    }
    w.Flush();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(center, IdentityQuat()));
    AllContacts contacts(layerMask, &probe);
    w.world.contactTest(&probe, contacts);
    std::vector<std::pair<uint64_t, ShapeId>> found;
    for (const auto& h : contacts.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back({w.shapes.At(s.index).serial, s});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < found.size(); ++i) {
        if (i == 0 || found[i].first != found[i - 1].first) {
            out.push_back(found[i].second);
        }
    }
    return out;
}

} // namespace engine

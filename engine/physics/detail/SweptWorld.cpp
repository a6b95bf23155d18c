#include "engine/physics/detail/SweptWorld.h"

#include "engine/physics/detail/Shapes.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace engine::detail {

bool SweepSphere(const btVector3& from, const btVector3& to, const btVector3& centre, btScalar reach,
                 btScalar& t, btVector3& normal) {
    const btVector3 m = from - centre;
    const btVector3 d = to - from;
    const btScalar a = d.length2();
    const btScalar c = m.length2() - reach * reach;
    const btScalar b = m.dot(d);
    if (a <= SIMD_EPSILON || c <= 0 || b >= 0) {
        return false; // no motion, starts inside, or moving away
    }
    const btScalar disc = b * b - a * c;
    if (disc < 0) {
        return false;
    }
    t = (-b - std::sqrt(disc)) / a;
    if (t > 1) {
        return false;
    }
    t = std::max(t, btScalar(0));
    normal = (m + d * t).normalized();
    return true;
}

namespace {

btVector3 ClosestOnBox(const btVector3& p, const btVector3& half) {
    return btVector3(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                     std::clamp(p.z(), -half.z(), half.z()));
}

// How far the centre at `p` is outside the rounded box.
btScalar Gap(const btVector3& p, const btVector3& half, btScalar reach) {
    return (p - ClosestOnBox(p, half)).length() - reach;
}

} // namespace

bool SweepBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar reach, btScalar& t,
              btVector3& normal) {
    if (Gap(from, half, reach) <= 0) {
        return false; // starts inside: the discrete contact handles it
    }
    // Entry into the box grown by `reach` on every side (square edges): no contact can come earlier.
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar lo = -half[axis] - reach, hi = half[axis] + reach;
        if (std::fabs(d[axis]) < SIMD_EPSILON) {
            if (from[axis] < lo || from[axis] > hi) {
                return false;
            }
            continue;
        }
        btScalar t0 = (lo - from[axis]) / d[axis], t1 = (hi - from[axis]) / d[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    auto gap = [&](btScalar s) { return Gap(from + d * s, half, reach); };
    btScalar hit = enter;
    if (gap(enter) > btScalar(1e-6)) {
        // Past an edge or a corner: the gap along the motion is convex, so find its least value
        // and, when that touches, the first time it does.
        btScalar lo = enter, hi = leave;
        for (int i = 0; i < 40; ++i) {
            const btScalar m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (gap(m1) < gap(m2)) {
                hi = m2;
            } else {
                lo = m1;
            }
        }
        btScalar least = 0.5f * (lo + hi);
        if (gap(least) > 0) {
            return false;
        }
        btScalar outside = enter; // the gap falls from here to `least`: the root lies between
        for (int i = 0; i < 40; ++i) {
            const btScalar mid = 0.5f * (outside + least);
            if (gap(mid) > 0) {
                outside = mid;
            } else {
                least = mid;
            }
        }
        hit = least;
    }
    t = hit;
    const btVector3 p = from + d * hit;
    const btVector3 out = p - ClosestOnBox(p, half);
    normal = out.length2() > SIMD_EPSILON ? out.normalized() : -d.normalized();
    return true;
}

bool SweptWorld::WantsCcd(btRigidBody& body, btTransform& predicted, const btTransform* known) const {
    if (known != nullptr) {
        if (!body.isActive() || body.isStaticOrKinematicObject()) {
            return false;
        }
        predicted = *known;
    }
    const btScalar squareMotion = (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
    return getDispatchInfo().m_useContinuous && body.getCcdSquareMotionThreshold() != 0 &&
           body.getCcdSquareMotionThreshold() < squareMotion && body.getCollisionShape()->isConvex();
}

bool SweptWorld::Accepts(const btRigidBody& body, const btCollisionObject& other) {
    // Bullet's own CCD rules: not itself, matching filters both ways, the pair filter, a pair that
    // collides and responds.
    if (&other == &body || !other.hasContactResponse()) {
        return false;
    }
    const btBroadphaseProxy* mine = body.getBroadphaseHandle();
    const btBroadphaseProxy* theirs = other.getBroadphaseHandle();
    if (mine == nullptr || theirs == nullptr ||
        (theirs->m_collisionFilterGroup & mine->m_collisionFilterMask) == 0 ||
        (mine->m_collisionFilterGroup & theirs->m_collisionFilterMask) == 0) {
        return false;
    }
    btOverlappingPairCache* pairs = getBroadphase()->getOverlappingPairCache();
    if (pairs->getOverlapFilterCallback() != nullptr &&
        !pairs->needsBroadphaseCollision(const_cast<btBroadphaseProxy*>(theirs),
                                         const_cast<btBroadphaseProxy*>(mine))) {
        return false;
    }
    btDispatcher* dispatcher = getDispatcher();
    return dispatcher->needsCollision(&body, &other) && dispatcher->needsResponse(&body, &other);
}

void SweptWorld::SweepShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from,
                            const btVector3& to, btScalar radius, const btCollisionObject& object,
                            Hit& best) const {
    btScalar t = 1;
    btVector3 normal;
    bool hit = false;
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        hit = SweepSphere(from, to, pose.getOrigin(),
                          radius + static_cast<const btSphereShape&>(shape).getRadius(), t, normal);
        break;
    case BOX_SHAPE_PROXYTYPE: {
        const btTransform inv = pose.inverse();
        hit = SweepBox(inv * from, inv * to, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(),
                       radius, t, normal);
        normal = pose.getBasis() * normal;
        break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        if (const btDbvt* tree = compound.getDynamicAabbTree(); tree != nullptr && tree->m_root != nullptr) {
            // Only the children whose bounds meet the swept sphere's, found in the compound's own
            // tree: a ball falling past an enemy's joint would otherwise test every ball on it.
            const btTransform inv = pose.inverse();
            const btVector3 a = inv * from, b = inv * to, reach(radius, radius, radius);
            btVector3 lo = a, hi = a;
            lo.setMin(b);
            hi.setMax(b);
            struct Children : btDbvt::ICollide {
                using btDbvt::ICollide::Process;
                const SweptWorld* self;
                const btCompoundShape* compound;
                const btTransform* pose;
                const btVector3 *from, *to;
                btScalar radius;
                const btCollisionObject* object;
                Hit* best;
                void Process(const btDbvtNode* leaf) override {
                    const int i = leaf->dataAsInt;
                    self->SweepShape(*compound->getChildShape(i), *pose * compound->getChildTransform(i),
                                     *from, *to, radius, *object, *best);
                }
            } children;
            children.self = this;
            children.compound = &compound;
            children.pose = &pose;
            children.from = &from;
            children.to = &to;
            children.radius = radius;
            children.object = &object;
            children.best = &best;
            tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lo - reach, hi + reach), children);
            return;
        }
        const Compound* ours = Compound::Of(compound);
        if (ours != nullptr && ours->ChildIndex().spheres) {
            // No tree: the children lie ordered along one axis; only those level with the swept
            // sphere's path along it, and within reach of that path's bounds, are swept.
            const Compound::Index& index = ours->ChildIndex();
            const btTransform inv = pose.inverse();
            const btVector3 a = inv * from, b = inv * to;
            const btScalar reach = (radius + index.largest) * btScalar(1.001);
            btVector3 lo = a, hi = a;
            lo.setMin(b);
            hi.setMax(b);
            lo -= btVector3(reach, reach, reach);
            hi += btVector3(reach, reach, reach);
            auto it =
                std::lower_bound(index.order.begin(), index.order.end(), lo[index.axis],
                                 [](const std::pair<btScalar, int>& e, btScalar v) { return e.first < v; });
            for (; it != index.order.end() && it->first <= hi[index.axis]; ++it) {
                const btTransform& local = compound.getChildTransform(it->second);
                const btVector3& c = local.getOrigin();
                if (c.x() < lo.x() || c.y() < lo.y() || c.z() < lo.z() || c.x() > hi.x() || c.y() > hi.y() ||
                    c.z() > hi.z()) {
                    continue;
                }
                SweepShape(*compound.getChildShape(it->second), pose * local, from, to, radius, object, best);
            }
            return;
        }
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            SweepShape(*compound.getChildShape(i), pose * compound.getChildTransform(i), from, to, radius,
                       object, best);
        }
        return;
    }
    default: {
        // Not made by the engine: Bullet's general sweep.
        btCollisionWorld::ClosestConvexResultCallback result(from, to);
        btSphereShape sphere(radius);
        btCollisionWorld::objectQuerySingle(&sphere, btTransform(btMatrix3x3::getIdentity(), from),
                                            btTransform(btMatrix3x3::getIdentity(), to),
                                            const_cast<btCollisionObject*>(&object), &shape, pose, result,
                                            getDispatchInfo().m_allowedCcdPenetration);
        hit = result.hasHit();
        t = result.m_closestHitFraction;
        normal = result.m_hitNormalWorld;
        break;
    }
    }
    // Motion away from the surface, or into it by no more than the allowed penetration, is no hit.
    if (hit && t < best.fraction && normal.dot(to - from) < -getDispatchInfo().m_allowedCcdPenetration) {
        best.fraction = t;
        best.normal = normal;
        best.object = &object;
    }
}

const std::vector<const btCollisionObject*>& SweptWorld::Candidates(const btVector3& lo,
                                                                    const btVector3& hi) {
    candidates_.clear();
    if (Tree() == nullptr) {
        struct Collect : btBroadphaseAabbCallback {
            std::vector<const btCollisionObject*>& out;
            explicit Collect(std::vector<const btCollisionObject*>& o) : out(o) {}
            bool process(const btBroadphaseProxy* proxy) override {
                out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }
        } collect(candidates_);
        getBroadphase()->aabbTest(lo, hi, collect);
        return candidates_;
    }
    // Bullet's aabbTest walks the moving tree, then the resting one, each depth first with the
    // second child first. The same walk without its per-call stack and two virtual calls a leaf,
    // and with both children tested before they go on the stack (a child that misses never does):
    // the same nodes come off the stack in the same order, with a branch less a node.
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
#if defined(__SSE2__)
    const __m128 boundsLo = _mm_loadu_ps(bounds.Mins().m_floats);
    const __m128 boundsHi = _mm_loadu_ps(bounds.Maxs().m_floats);
    // Intersect's test (lo <= their hi and hi >= their lo on x, y and z, false for a NaN) on all
    // three axes at once.
    auto meets = [&](const btDbvtNode* n) {
        const __m128 below = _mm_cmple_ps(_mm_loadu_ps(n->volume.Mins().m_floats), boundsHi);
        const __m128 above = _mm_cmpge_ps(_mm_loadu_ps(n->volume.Maxs().m_floats), boundsLo);
        return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7 ? 1 : 0;
    };
#else
    auto meets = [&](const btDbvtNode* n) { return Intersect(n->volume, bounds) ? 1 : 0; };
#endif
    for (const btDbvt& tree : dbvt_->m_sets) {
        if (tree.m_root == nullptr || meets(tree.m_root) == 0) {
            continue;
        }
        stack_.resize(std::max<size_t>(stack_.size(), 64));
        const btDbvtNode** stack = stack_.data(); // kept in locals: the stores below cannot move them
        size_t room = stack_.size(), top = 0;
        stack[top++] = tree.m_root;
        do {
            const btDbvtNode* n = stack[--top];
            if (n->isinternal()) {
                if (top + 2 > room) {
                    stack_.resize(2 * room);
                    stack = stack_.data();
                    room = stack_.size();
                }
                const btDbvtNode* first = n->childs[0];
                const btDbvtNode* second = n->childs[1];
                stack[top] = first;
                top += static_cast<size_t>(meets(first));
                stack[top] = second;
                top += static_cast<size_t>(meets(second));
            } else {
                const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
                candidates_.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }
        } while (top != 0);
    }
    return candidates_;
}

namespace {

// The bounds of a sphere of `radius` swept from `from` to `to`.
void SweptBounds(const btVector3& from, const btVector3& to, btScalar radius, btVector3& lo, btVector3& hi) {
    const btVector3 reach(radius, radius, radius);
    lo = from;
    hi = from;
    lo.setMin(to);
    hi.setMax(to);
    lo -= reach;
    hi += reach;
}

} // namespace

const btDbvtBroadphase* SweptWorld::Tree() {
    if (seen_ != getBroadphase()) {
        seen_ = getBroadphase();
        dbvt_ = dynamic_cast<const btDbvtBroadphase*>(seen_);
    }
    return dbvt_;
}

const BoxSearch& SweptWorld::CandidatesOf(std::span<const std::pair<btVector3, btVector3>> boxes) {
    search_.Clear();
    for (const auto& [lo, hi] : boxes) {
        search_.Add(lo, hi);
    }
    const btDbvtBroadphase* tree = Tree();
    assert(tree != nullptr);
    search_.Pack(tree->m_sets);
    isPacked_ = false;
    search_.Run();
    return search_;
}

void SweptWorld::SearchPending() {
    // The broadphase does not change between a pass's sweeps, so they can all look in it at once.
    // Bullet's step makes its first pass before its pair search and its second after, so the
    // trees have mostly changed since the last pass; the copy is kept only while nothing has.
    searched_ = false;
    const btDbvtBroadphase* tree = Tree();
    if (tree == nullptr) {
        return;
    }
    // Packing reads every node once, a walk some tens: worth it for a few sweeps a leaf.
    const size_t nodes = 2 * static_cast<size_t>(tree->m_sets[0].m_leaves + tree->m_sets[1].m_leaves);
    if (4 * pending_.size() < nodes) {
        return;
    }
    const Stamp now{{tree->m_sets[0].m_root, tree->m_sets[1].m_root},
                    {tree->m_sets[0].m_leaves, tree->m_sets[1].m_leaves},
                    tree->m_gid,
                    tree->m_pid,
                    tree->m_updates_call};
    if (!isPacked_ || !(now == packed_)) {
        search_.Pack(tree->m_sets);
        packed_ = now;
        isPacked_ = true;
    }
    search_.Clear();
    for (const Pending& p : pending_) {
        btVector3 lo, hi;
        SweptBounds(p.from, p.to, p.radius, lo, hi);
        search_.Add(lo, hi);
    }
    search_.Run();
    searched_ = true;
}

SweptWorld::Hit SweptWorld::SweepPending(size_t k) {
    const Pending& p = pending_[k];
    if (!searched_) {
        return Sweep(*p.body, p.from, p.to, p.radius);
    }
    return SweepAmong(*p.body, p.from, p.to, p.radius, search_.Found(static_cast<uint32_t>(k)));
}

SweptWorld::Hit SweptWorld::Sweep(btRigidBody& body, const btVector3& from, const btVector3& to,
                                  btScalar radius) {
    btVector3 lo, hi;
    SweptBounds(from, to, radius, lo, hi);
    return SweepAmong(body, from, to, radius, Candidates(lo, hi));
}

SweptWorld::Hit SweptWorld::SweepAmong(btRigidBody& body, const btVector3& from, const btVector3& to,
                                       btScalar radius,
                                       std::span<const btCollisionObject* const> candidates) {
    Hit best;
    for (const btCollisionObject* other : candidates) {
        if (Accepts(body, *other)) {
            SweepShape(*other->getCollisionShape(), other->getWorldTransform(), from, to, radius, *other,
                       best);
        }
    }
    return best;
}

void SweptWorld::removeRigidBody(btRigidBody* body) {
    if (body->isStaticObject()) {
        // Its flags are those it came in with: a change of kind takes a body out first.
        assert(m_nonStaticRigidBodies.findLinearSearch(body) == m_nonStaticRigidBodies.size() &&
               "a body turned static while in the world: take it out before changing its kind");
        btCollisionWorld::removeCollisionObject(body);
        return;
    }
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void SweptWorld::updateAabbs() {
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    const bool continuous = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !object->isActive()) {
            continue;
        }
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
            updateSingleAabb(object);
            continue;
        }
        // What btSphereShape::getAabb and updateSingleAabb give: the centre give or take the
        // radius, grown by the contact threshold, and for a moving rigid body its pose at the end
        // of the step as well.
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        const btVector3 extent(r, r, r);
        const btVector3& centre = object->getWorldTransform().getOrigin();
        btVector3 lo = centre - extent, hi = centre + extent;
        lo -= threshold;
        hi += threshold;
        if (continuous && object->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
            !object->isStaticOrKinematicObject()) {
            const btVector3& end = object->getInterpolationWorldTransform().getOrigin();
            btVector3 lo2 = end - extent, hi2 = end + extent;
            lo2 -= threshold;
            hi2 += threshold;
            lo.setMin(lo2);
            hi.setMax(hi2);
        }
        if (object->isStaticObject() || (hi - lo).length2() < btScalar(1e12)) {
            m_broadphasePairCache->setAabb(object->getBroadphaseHandle(), lo, hi, m_dispatcher1);
        } else {
            updateSingleAabb(object); // Bullet's own handling of a body gone far astray
        }
    }
}

btScalar SweptWorld::Damping::Factor(btScalar d, btScalar s) {
    if (!known || d != damping || s != step) {
        damping = d;
        step = s;
        factor = btPow(btScalar(1) - d, s);
        known = true;
    }
    return factor;
}

void SweptWorld::predictUnconstraintMotion(btScalar timeStep) {
    // Bullet's: each moving body's velocities damped, and its pose at the end of the step predicted
    // from them (the velocities of the step come from the solver).
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.isStaticOrKinematicObject()) {
            continue;
        }
        if (plainDamping_) {
            // btRigidBody::applyDamping without its additional damping: each velocity scaled by its
            // damping's factor, component by component.
            btVector3 linear = body.getLinearVelocity();
            linear *= linearDamping_.Factor(body.getLinearDamping(), timeStep);
            btVector3 angular = body.getAngularVelocity();
            angular *= angularDamping_.Factor(body.getAngularDamping(), timeStep);
            body.setLinearVelocity(linear);
            body.setAngularVelocity(angular);
        } else {
            body.applyDamping(timeStep);
        }
        poseSteps_.push_back({&body.getWorldTransform(), &body.getLinearVelocity(),
                              &body.getAngularVelocity(), &body.getInterpolationWorldTransform()});
    }
    IntegratePoses(poseSteps_.data(), static_cast<int>(poseSteps_.size()), timeStep);
    poseSteps_.clear();
}

void SweptWorld::createPredictiveContacts(btScalar) {
    releasePredictiveContacts();
    btTransform predicted;
    pending_.clear();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        body.setHitFraction(1);
        // The step's pose Bullet has just predicted for this body (the velocities have not changed
        // since), rather than predicting it again.
        if (WantsCcd(body, predicted, &body.getInterpolationWorldTransform())) {
            pending_.push_back({&body, i, body.getWorldTransform().getOrigin(), predicted.getOrigin(),
                                body.getCcdSweptSphereRadius()});
        }
    }
    SearchPending();
    for (size_t k = 0; k < pending_.size(); ++k) {
        const Hit hit = SweepPending(k);
        if (hit.object == nullptr) {
            continue;
        }
        btRigidBody& body = *pending_[k].body;
        const btVector3& from = pending_[k].from;
        // A contact ahead of time, as Bullet makes it: the solver then stops the body at the surface.
        const btVector3 travel = (pending_[k].to - from) * hit.fraction;
        const btScalar distance = travel.dot(-hit.normal);
        btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, hit.object);
        m_predictiveManifolds.push_back(manifold);
        const btVector3 pointB = from + travel;
        btManifoldPoint point(btVector3(0, 0, 0), hit.object->getWorldTransform().inverse() * pointB,
                              hit.normal, distance);
        btManifoldPoint& pt = manifold->getContactPoint(manifold->addManifoldPoint(point, true));
        pt.m_combinedRestitution = 0;
        pt.m_combinedFriction = gCalculateCombinedFrictionCallback(&body, hit.object);
        pt.m_positionWorldOnA = from;
        pt.m_positionWorldOnB = pointB;
    }
}

void SweptWorld::integrateTransforms(btScalar timeStep) {
    // Every body's pose at the end of the step first, four at a time, and with them the sweeps to
    // make; then, body by body, the sweeps against the world as the bodies before have left it, as
    // Bullet does.
    const int count = m_nonStaticRigidBodies.size();
    poses_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.isActive() && !body.isStaticOrKinematicObject()) {
            poseSteps_.push_back({&body.getWorldTransform(), &body.getLinearVelocity(),
                                  &body.getAngularVelocity(), &poses_[static_cast<size_t>(i)]});
        }
    }
    IntegratePoses(poseSteps_.data(), static_cast<int>(poseSteps_.size()), timeStep);
    poseSteps_.clear();
    pending_.clear();
    for (int i = 0; i < count; ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        btTransform& pose = poses_[static_cast<size_t>(i)];
        if (WantsCcd(body, pose, &pose)) {
            pending_.push_back({&body, i, body.getWorldTransform().getOrigin(), pose.getOrigin(),
                                body.getCcdSweptSphereRadius()});
        }
    }
    SearchPending();
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        body.setHitFraction(1);
        if (!body.isActive() || body.isStaticOrKinematicObject()) {
            continue;
        }
        btTransform& predicted = poses_[static_cast<size_t>(i)]; // the whole step's pose either way
        if (next < pending_.size() && pending_[next].index == i) {
            const Hit hit = SweepPending(next++);
            if (hit.object != nullptr) {
                // Only as far as the first contact this step.
                PredictPose(body, timeStep * hit.fraction, predicted);
                body.setHitFraction(0);
            }
        }
        body.proceedToTransform(predicted);
    }
}

} // namespace engine::detail

/*
 * Collides a treeless compound of spheres with another shape, following the steps of Bullet's own
 * algorithms. Each processCollision first has Revise compare the compound's revision with the last
 * one seen. Against a ball, children in reach are tested directly and each touching child has a
 * manifold in touches_; against other shapes, each child whose bounds meet the shape has an
 * algorithm of its own in meetings_. A compound that is scaled or holds other shapes goes to
 * Bullet's compound algorithm in fallback_. Manifolds and algorithms come from the dispatcher and
 * must go back to it. Throughout, swapped_ means that the compound is body 0.
 */
#include "engine/physics/detail/SphereGroup.h"

#include "engine/physics/detail/Shapes.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <new>

namespace engine::detail {

namespace {

// The cast is unchecked: callers pass a compound's child only once Revise has left no fallback, or
// a shape whose type they have just tested.
btScalar RadiusOf(const btCollisionShape* shape) {
    return static_cast<const btSphereShape*>(shape)->getRadius();
}

// Whether child index `child` still holds `shape` at `origin` (children move into freed indices).
bool StillHolds(const btCompoundShape& compound, int child, const btCollisionShape* shape,
                const btVector3& origin) {
    // The index is checked first because the compound may have shrunk. Origins are compared
    // exactly, so a child moved by however little counts as another one.
    return child < compound.getNumChildShapes() && compound.getChildShape(child) == shape &&
           compound.getChildTransform(child).getOrigin() == origin;
}

} // namespace

SphereGroupAlgorithm::SphereGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                           const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {}

// Each pass takes the last entry, so nothing has to move and the loops end with the lists empty.
SphereGroupAlgorithm::~SphereGroupAlgorithm() {
    while (touches_.size() > 0) {
        Release(touches_.size() - 1);
    }
    while (meetings_.size() > 0) {
        DropMeeting(meetings_.size() - 1);
    }
    DropFallback();
}

// True for a compound with no tree, no scale and only spheres as children; an empty one passes
// too. A Compound answers from the index it keeps for its revision, so its children are not walked
// again for each pair.
bool SphereGroupAlgorithm::Plain(const btCompoundShape& compound) {
    if (compound.getDynamicAabbTree() != nullptr) {
        return false;
    }
    if (const Compound* ours = Compound::Of(compound)) {
        return ours->ChildIndex().spheres;
    }
    if (compound.getLocalScaling() != btVector3(1, 1, 1)) {
        return false;
    }
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        if (compound.getChildShape(i)->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
            return false;
        }
    }
    return true;
}

// Gives the manifold back and fills the gap with the last entry: releasing 0 of {a, b, c} leaves
// {c, b}. A loop that releases as it goes must therefore run from the end down, so that the entry
// moved in is one it has already looked at.
void SphereGroupAlgorithm::Release(int touch) {
    m_dispatcher->releaseManifold(touches_[touch].manifold);
    touches_[touch] = touches_[touches_.size() - 1];
    touches_.pop_back();
}

// The algorithm sits in memory from the dispatcher, so it is destroyed by hand before that memory
// is returned; delete would not do. The gap is filled as in Release, with the same rule for loops.
void SphereGroupAlgorithm::DropMeeting(int meeting) {
    btCollisionAlgorithm* algorithm = meetings_[meeting].algorithm;
    algorithm->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algorithm);
    meetings_[meeting] = meetings_[meetings_.size() - 1];
    meetings_.pop_back();
}

// Does nothing when there is no fallback. The pointer is cleared because a non-null fallback_ is
// what sends processCollision and getAllContactManifolds to Bullet's algorithm.
void SphereGroupAlgorithm::DropFallback() {
    if (fallback_ != nullptr) {
        fallback_->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(fallback_);
        fallback_ = nullptr;
    }
}

// Brings touches_, meetings_ and fallback_ in line with a changed compound, and returns at once if
// the revision is the one last seen. It has to run before the lists are used, since they name
// children by index and an index may have come to mean another child.
void SphereGroupAlgorithm::Revise(const btCompoundShape& compound, const btCollisionObjectWrapper* body0,
                                  const btCollisionObjectWrapper* body1) {
    if (compound.getUpdateRevision() == revision_) {
        return;
    }
    revision_ = compound.getUpdateRevision();
    if (!Plain(compound)) {
        // Once there is a fallback, getAllContactManifolds asks it alone, so whatever is held here
        // has to go first.
        while (touches_.size() > 0) {
            Release(touches_.size() - 1);
        }
        while (meetings_.size() > 0) {
            DropMeeting(meetings_.size() - 1);
        }
        if (fallback_ == nullptr) {
            // Bullet's compound algorithm is "swapped" when the compound is body 1.
            btCollisionAlgorithmConstructionInfo ci(m_dispatcher, 0);
            void* mem = m_dispatcher->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
            fallback_ = new (mem) btCompoundCollisionAlgorithm(ci, body0, body1, !swapped_);
        }
        return;
    }
    DropFallback();
    // Children move into freed indices: a touch stays only while its index still holds the same
    // sphere at the same place (its contacts keep their warm start), otherwise it starts afresh.
    for (int t = touches_.size() - 1; t >= 0; --t) {
        const Touch& touch = touches_[t];
        if (!StillHolds(compound, touch.child, touch.shape, touch.origin)) {
            Release(t);
        }
    }
    for (int m = meetings_.size() - 1; m >= 0; --m) {
        const Meeting& meeting = meetings_[m];
        if (!StillHolds(compound, meeting.child, meeting.shape, meeting.origin)) {
            DropMeeting(m);
        }
    }
}

void SphereGroupAlgorithm::Collide(const btCompoundShape& compound, const btCollisionObjectWrapper* group,
                                   const btCollisionObjectWrapper* other, const btDispatcherInfo& info,
                                   btManifoldResult* result) {
    // As Bullet's compound algorithm does: the manifolds of every child algorithm are refreshed
    // first, then each child whose bounds meet the other shape's collides, and the algorithms of
    // children that no longer meet it go.
    for (int m = 0; m < meetings_.size(); ++m) {
        manifolds_.resize(0);
        meetings_[m].algorithm->getAllContactManifolds(manifolds_);
        for (int k = 0; k < manifolds_.size(); ++k) {
            if (manifolds_[k]->getNumContacts() > 0) {
                result->setPersistentManifold(manifolds_[k]);
                result->refreshContactPoints();
            }
        }
    }
    result->setPersistentManifold(nullptr);
    const btTransform& pose = group->getWorldTransform();
    const btScalar extra = result->m_closestPointDistanceThreshold;
    btVector3 lo, hi;
    // The other shape's bounds are taken in the compound's space, so children can be compared by
    // their local origins. They are widened by the distance at which contacts are still wanted.
    other->getCollisionShape()->getAabb(pose.inverseTimes(other->getWorldTransform()), lo, hi);
    lo -= btVector3(extra, extra, extra);
    hi += btVector3(extra, extra, extra);
    candidates_.resize(0);
    if (const Compound* ours = Compound::Of(compound)) {
        const Compound::Index& index = ours->ChildIndex();
        // The index orders centres only, so the range grows by the largest radius and a little
        // more for rounding. With largest 0.5 and bounds from 2 to 3 along the axis, centres from
        // 1.4995 to 3.5005 become candidates; the box test below then uses each child's own
        // radius.
        const btScalar reach = index.largest * btScalar(1.001);
        auto it = std::lower_bound(index.order.begin(), index.order.end(), lo[index.axis] - reach,
                                   [](const std::pair<btScalar, int>& e, btScalar v) { return e.first < v; });
        for (; it != index.order.end() && it->first <= hi[index.axis] + reach; ++it) {
            candidates_.push_back(it->second);
        }
    } else {
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            candidates_.push_back(i);
        }
    }
    met_.resize(0);
    for (int n = 0; n < candidates_.size(); ++n) {
        const int i = candidates_[n];
        const btTransform& local = compound.getChildTransform(i);
        const btCollisionShape* child = compound.getChildShape(i);
        const btScalar r = RadiusOf(child);
        const btVector3& c = local.getOrigin();
        // The comparisons are strict, so a child that just touches the bounds still counts as met.
        // A sphere's box does not depend on how it is turned, so the child's origin and radius are
        // enough.
        if (c.x() + r < lo.x() || c.y() + r < lo.y() || c.z() + r < lo.z() || c.x() - r > hi.x() ||
            c.y() - r > hi.y() || c.z() - r > hi.z()) {
            continue;
        }
        met_.push_back(i);
        const btTransform childPose = pose * local;
        btCollisionObjectWrapper childWrap(group, child, group->getCollisionObject(), childPose, -1, i);
        // A child keeps its algorithm from one call to the next for as long as it goes on meeting
        // the other shape. If none is found, m equals the old size, which is the index of the
        // entry pushed below.
        int m = 0;
        while (m < meetings_.size() && meetings_[m].child != i) {
            ++m;
        }
        if (m == meetings_.size()) {
            meetings_.push_back(
                {i, child, c,
                 m_dispatcher->findAlgorithm(&childWrap, other, nullptr, BT_CONTACT_POINT_ALGORITHMS)});
        }
        // childWrap lives only for this pass of the loop, so result must get its former wrapper
        // back before the pass ends. The side is found by comparing collision objects, not from
        // swapped_, so it follows the order result itself holds.
        const btCollisionObjectWrapper* kept;
        if (result->getBody0Internal() == group->getCollisionObject()) {
            kept = result->getBody0Wrap();
            result->setBody0Wrap(&childWrap);
            result->setShapeIdentifiersA(-1, i);
        } else {
            kept = result->getBody1Wrap();
            result->setBody1Wrap(&childWrap);
            result->setShapeIdentifiersB(-1, i);
        }
        // The child goes first whichever body the compound is, matching the order given to
        // findAlgorithm.
        meetings_[m].algorithm->processCollision(&childWrap, other, info, result);
        if (result->getBody0Internal() == group->getCollisionObject()) {
            result->setBody0Wrap(kept);
        } else {
            result->setBody1Wrap(kept);
        }
    }
    // findLinearSearch returns the size when it finds nothing, so this picks out the children not
    // met in this call.
    for (int m = meetings_.size() - 1; m >= 0; --m) {
        if (met_.findLinearSearch(meetings_[m].child) == met_.size()) {
            DropMeeting(m);
        }
    }
}

// Adds the contact between the ball and child i to that child's own manifold if they are near
// enough. local and ballCentre are the same point, in the compound's space and in the world: the
// first serves a cheap rejection, the second the contact itself.
void SphereGroupAlgorithm::Test(const btCompoundShape& compound, int i, const btVector3& local,
                                const btVector3& ballCentre, btScalar ballRadius,
                                const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                const btTransform& pose, btManifoldResult* result) {
    const btVector3& origin = compound.getChildTransform(i).getOrigin();
    const btCollisionShape* child = compound.getChildShape(i);
    const btScalar childRadius = RadiusOf(child);
    const btScalar reach = ballRadius + childRadius + result->m_closestPointDistanceThreshold;
    // Compares squares, with no root and no transform of the child. The factor lets borderline
    // pairs through to the exact test below, as the two spaces round differently: radii 0.5 and
    // 0.25 with no threshold give a reach of 0.75 and a bound of about 0.56256 instead of 0.5625.
    if ((local - origin).length2() > reach * reach * btScalar(1.0001)) {
        return;
    }
    // As Bullet's sphere-sphere algorithm does it, A being body 0.
    const btVector3 childCentre = pose * origin;
    const btVector3& a = swapped_ ? childCentre : ballCentre;
    const btVector3& b = swapped_ ? ballCentre : childCentre;
    const btScalar radiusB = swapped_ ? ballRadius : childRadius;
    const btVector3 diff = a - b;
    const btScalar len = diff.length();
    if (len > reach) {
        return;
    }
    // Points from B towards A. Centres that coincide give no direction, so the x axis is used and
    // the division is avoided.
    const btVector3 normalOnB = len > SIMD_EPSILON ? diff / len : btVector3(1, 0, 0);
    int t = 0;
    while (t < touches_.size() && touches_[t].child != i) {
        ++t;
    }
    if (t == touches_.size()) {
        // Shape and origin are stored so that Revise can tell later whether index i still means
        // this child.
        touches_.push_back(
            {i, child, origin,
             m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject())});
    }
    result->setPersistentManifold(touches_[t].manifold);
    if (swapped_) {
        result->setShapeIdentifiersA(-1, i);
    } else {
        result->setShapeIdentifiersB(-1, i);
    }
    // The point lies on B's surface, and the last argument is the gap, negative in overlap:
    // centres 0.6 apart with radii 0.5 and 0.25 give -0.15. With a threshold above zero, a point
    // may also be added while the gap is still positive.
    result->addContactPoint(normalOnB, b + radiusB * normalOnB, len - ballRadius - childRadius);
    result->refreshContactPoints();
}

// The compound's side is taken from swapped_ and its shape cast unchecked, so the flag must match
// the order of the bodies. Revise comes first because it decides whether fallback_ handles the
// pair.
void SphereGroupAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1,
                                            const btDispatcherInfo& info, btManifoldResult* result) {
    const btCollisionObjectWrapper* group = swapped_ ? body0 : body1;
    const btCollisionObjectWrapper* ball = swapped_ ? body1 : body0;
    const auto& compound = static_cast<const btCompoundShape&>(*group->getCollisionShape());
    Revise(compound, body0, body1);
    if (fallback_ != nullptr) {
        fallback_->processCollision(body0, body1, info, result);
        return;
    }
    if (ball->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
        Collide(compound, group, ball, info, result);
        return;
    }
    const btTransform& pose = group->getWorldTransform();
    const btVector3 ballCentre = ball->getWorldTransform().getOrigin();
    const btScalar ballRadius = RadiusOf(ball->getCollisionShape());
    const btVector3 local = pose.invXform(ballCentre);
    // As Bullet's compound algorithm does: every touch is refreshed first (points that parted or
    // slid off go, and a new one then starts without the old one's impulse), then each child in
    // reach adds its point and refreshes again, as the sphere-sphere algorithm does.
    for (int t = 0; t < touches_.size(); ++t) {
        result->setPersistentManifold(touches_[t].manifold);
        result->refreshContactPoints();
    }
    if (const Compound* ours = Compound::Of(compound)) {
        // Only the children whose centres lie level with the ball along the index's axis.
        const Compound::Index& index = ours->ChildIndex();
        // A ball of radius 1 at 4 on the axis, with largest 0.5 and no threshold, has a reach of
        // 1.5015 and so takes centres from 2.4985 to 5.5015. Children far off along the other two
        // axes still get through; Test turns them away.
        const btScalar reach =
            (ballRadius + index.largest + result->m_closestPointDistanceThreshold) * btScalar(1.001);
        const btScalar at = local[index.axis];
        auto it = std::lower_bound(index.order.begin(), index.order.end(), at - reach,
                                   [](const std::pair<btScalar, int>& e, btScalar v) { return e.first < v; });
        for (; it != index.order.end() && it->first <= at + reach; ++it) {
            Test(compound, it->second, local, ballCentre, ballRadius, body0, body1, pose, result);
        }
    } else {
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            Test(compound, i, local, ballCentre, ballRadius, body0, body1, pose, result);
        }
    }
    // A manifold left without points goes back to the dispatcher, whether Test turned its child
    // away or was not called for it.
    for (int t = touches_.size() - 1; t >= 0; --t) {
        if (touches_[t].manifold->getNumContacts() == 0) {
            Release(t);
        }
    }
    // The manifold result last pointed at may just have been released.
    result->setPersistentManifold(nullptr);
}

// Appends to out without clearing it. When there is a fallback it answers alone, as touches_ and
// meetings_ are then empty.
void SphereGroupAlgorithm::getAllContactManifolds(btManifoldArray& out) {
    if (fallback_ != nullptr) {
        fallback_->getAllContactManifolds(out);
        return;
    }
    for (int t = 0; t < touches_.size(); ++t) {
        out.push_back(touches_[t].manifold);
    }
    for (int m = 0; m < meetings_.size(); ++m) {
        meetings_[m].algorithm->getAllContactManifolds(out);
    }
}

// Only the tree decides here. A treeless compound gets a SphereGroupAlgorithm even if some
// children are not spheres, since Revise looks at the children itself and looks again at each new
// revision. m_swapped means the compound is body 0, the reverse of Bullet's flag, hence the
// negation.
btCollisionAlgorithm*
SphereGroupAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                           const btCollisionObjectWrapper* body0,
                                                           const btCollisionObjectWrapper* body1) {
    const btCollisionObjectWrapper* group = m_swapped ? body0 : body1;
    const auto* compound = static_cast<const btCompoundShape*>(group->getCollisionShape());
    if (compound->getDynamicAabbTree() != nullptr) {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
        return new (mem) btCompoundCollisionAlgorithm(ci, body0, body1, !m_swapped);
    }
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereGroupAlgorithm));
    return new (mem) SphereGroupAlgorithm(ci, body0, body1, m_swapped);
}

} // namespace engine::detail

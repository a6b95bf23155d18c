#pragma once
// Collision of a sphere or a box with a compound of spheres that has no tree over its children
// (the balls under one joint of an enemy, grouped into one body).
//
// Bullet's compound algorithm, given a compound without a tree, makes a child algorithm and a
// manifold for every child up front and walks every child each step. Here only the children
// level with the other shape along the axis the engine's compounds keep them ordered on
// (Compound::ChildIndex) are looked at. A sphere is tested against each in closed form, the way
// Bullet's sphere-sphere algorithm would test it, and only the children it touches get a manifold
// of their own (so contacts with several balls never crowd one manifold's four points). A box
// gets Bullet's own algorithm for each child whose bounds meet its own, made when they first meet
// and dropped when they part, as Bullet's compound algorithm does with a tree.
//
// The compound is checked every step: once it has a child that is not a sphere, or a scale, the
// pair goes to Bullet's compound algorithm until it is plain spheres again.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

namespace engine::detail {

class SphereGroupAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                         bool swapped);
    ~SphereGroupAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override;

    /// True when the compound is one this algorithm tests itself: no tree, no scale, spheres only.
    static bool Plain(const btCompoundShape& compound);

    /// Sphere or box (body 0 unless swapped) against a compound: this algorithm for a compound
    /// without a tree, Bullet's compound algorithm for one with a tree (a compound never gains or
    /// loses it).
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    struct Touch {
        int child;
        const btCollisionShape* shape; // the child as it was when the touch began
        btVector3 origin;
        btPersistentManifold* manifold;
    };

    void Revise(const btCompoundShape& compound, const btCollisionObjectWrapper* body0,
                const btCollisionObjectWrapper* body1);
    void Test(const btCompoundShape& compound, int child, const btVector3& local, const btVector3& ballCentre,
              btScalar ballRadius, const btCollisionObjectWrapper* body0,
              const btCollisionObjectWrapper* body1, const btTransform& pose, btManifoldResult* result);
    void Release(int touch);
    void Collide(const btCompoundShape& compound, const btCollisionObjectWrapper* group,
                 const btCollisionObjectWrapper* other, const btDispatcherInfo& info,
                 btManifoldResult* result);
    void DropMeeting(int meeting);
    void DropFallback();

    bool swapped_;
    int revision_ = -1;
    btCollisionAlgorithm* fallback_ = nullptr; // Bullet's compound algorithm while not plain
    btAlignedObjectArray<Touch> touches_;
    // A box: Bullet's algorithm for each child whose bounds meet the box's.
    struct Meeting {
        int child;
        const btCollisionShape* shape;
        btVector3 origin;
        btCollisionAlgorithm* algorithm;
    };
    btAlignedObjectArray<Meeting> meetings_;
    btManifoldArray manifolds_;            // scratch
    btAlignedObjectArray<int> candidates_; // scratch: children level with the box
    btAlignedObjectArray<int> met_;        // scratch: the children met this step
};

} // namespace engine::detail

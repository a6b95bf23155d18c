#pragma once
// Collision of a sphere with a compound of spheres that has no tree over its children (the balls
// under one joint of an enemy, grouped into one body).
//
// Bullet's compound algorithm, given a compound without a tree, makes a child algorithm and a
// manifold for every child up front and walks every child each step. Here each child is tested
// in closed form, the way Bullet's sphere-sphere algorithm would test it, and only the children
// the sphere touches get a manifold of their own (so contacts with several balls never crowd one
// manifold's four points). The engine's compounds keep their children ordered along one axis
// (Compound::ChildIndex), so a ball among a large group looks only at the children level with it.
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

    /// Sphere (body 0 unless swapped) against a compound: this algorithm for a compound without a
    /// tree, Bullet's compound algorithm for one with a tree (a compound never gains or loses it).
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
    void DropFallback();

    bool swapped_;
    int revision_ = -1;
    btCollisionAlgorithm* fallback_ = nullptr; // Bullet's compound algorithm while not plain
    btAlignedObjectArray<Touch> touches_;
};

} // namespace engine::detail

#pragma once
// Bullet's sequential impulse solver with its contact iterations done in the engine's own code.
//
// The system's Bullet is built without SIMD: each contact or friction row of each iteration goes
// through an exported call and a scalar kernel of about 130 instructions, and the rows are about
// a quarter of a step with a heap of loose balls. When a step has only contacts and friction (no
// joints, no rolling friction, contacts solved before friction in the order Bullet set up), this
// solver runs the same rows inline with four lanes at a time, doing each lane's arithmetic in
// exactly the order Bullet's kernel does: the bodies come out bit for bit as Bullet's own solver
// leaves them. Any other iteration is Bullet's. The rows of a plain manifold (no rolling, anisotropic
// or per-point stiffness settings, one friction direction) are set up here too, Bullet's set-up
// inline with the same operations in the same order.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

class ContactSolver : public btSequentialImpulseConstraintSolver {
public:
    /// Iterations done here rather than by Bullet (for tests).
    long OwnIterations() const { return ownIterations_; }

    /// Manifolds whose rows were set up here, and by Bullet (for tests).
    long OwnSetups() const { return ownSetups_; }
    long BulletSetups() const { return bulletSetups_; }

protected:
    void convertContacts(btPersistentManifold** manifolds, int numManifolds,
                         const btContactSolverInfo& info) override;
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info,
                                          btIDebugDraw* debugDrawer) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    bool Plain(const btPersistentManifold& manifold, const btContactSolverInfo& info) const;
    void ConvertContact(btPersistentManifold& manifold, const btContactSolverInfo& info);
    void SetUpContact(btSolverConstraint& row, int idA, int idB, btManifoldPoint& cp,
                      const btContactSolverInfo& info, btScalar& relaxation, const btVector3& relPos1,
                      const btVector3& relPos2);
    void AddFriction(const btVector3& axis, int idA, int idB, int frictionIndex, btManifoldPoint& cp,
                     const btVector3& relPos1, const btVector3& relPos2, btScalar relaxation,
                     const btContactSolverInfo& info);

    long ownIterations_ = 0;
    long ownSetups_ = 0;
    long bulletSetups_ = 0;
    // 1 / m_jacDiagABInv of each contact and friction row in double, as each iteration's residual
    // divides by it: worked out once a solve instead of once a row an iteration.
    btAlignedObjectArray<double> contactInverse_, frictionInverse_;
};

} // namespace engine::detail

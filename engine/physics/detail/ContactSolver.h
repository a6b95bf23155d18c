#pragma once
// Bullet's sequential impulse solver with its contact iterations done in the engine's own code.
//
// The system's Bullet is built without SIMD: each contact or friction row of each iteration goes
// through an exported call and a scalar kernel of about 130 instructions, and the rows are about
// a quarter of a step with a heap of loose balls. When a step has only contacts and friction (no
// joints, no rolling friction, contacts solved before friction in the order Bullet set up), this
// solver runs the same rows inline with four lanes at a time, doing each lane's arithmetic in
// exactly the order Bullet's kernel does: the bodies come out bit for bit as Bullet's own solver
// leaves them. Any other iteration is Bullet's.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

class ContactSolver : public btSequentialImpulseConstraintSolver {
public:
    /// Iterations done here rather than by Bullet (for tests).
    long OwnIterations() const { return ownIterations_; }

protected:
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
    long ownIterations_ = 0;
    // 1 / m_jacDiagABInv of each contact and friction row in double, as each iteration's residual
    // divides by it: worked out once a solve instead of once a row an iteration.
    btAlignedObjectArray<double> contactInverse_, frictionInverse_;
};

} // namespace engine::detail

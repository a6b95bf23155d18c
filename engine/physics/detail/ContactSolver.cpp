/*
 * Sets up and iterates contact and friction rows for Bullet's sequential impulse solver, handing
 * back to the base class whatever the inline code does not cover. The base set-up calls
 * convertContacts, which sends each manifold through Plain to either ConvertContact or Bullet,
 * both filling the same row pools. Once those pools are full, solveGroupCacheFriendlySetup stores
 * one inverse per row. solveSingleIteration then runs Row over contacts first and frictions
 * second. Rows talk to each other through the delta velocities in m_tmpSolverBodyPool, and a
 * friction row also reads its contact's accumulated impulse, so the order of rows is part of the
 * result.
 */
#include "engine/physics/detail/ContactSolver.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::detail {

namespace {

// The rows below read and write the solver's impulses as plain floats, as Bullet's non-SIMD
// build keeps them.
static_assert(std::is_same_v<btSimdScalar, btScalar>, "Bullet built with SIMD impulses");

// Keeps a row's accumulated impulse within its limits (the upper one only for friction rows) and
// returns the part of this pass's impulse that is applied. The impulse is mutable in Bullet's row.
template <bool kUpper>
inline btScalar Clamp(const btSolverConstraint& c, btScalar deltaImpulse) {
    // The limits apply to the running total, not to one pass, so a later pass may take back what
    // an earlier one gave. With a total of 3, a change of -5 and a lower limit of 0, the sum is
    // -2: the total becomes 0 and -3 is returned.
    const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kUpper && sum > c.m_upperLimit) {
        // With kUpper false this branch is compiled away, so a contact row's upper limit is not
        // looked at here.
        deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    return deltaImpulse;
}

#if defined(__SSE2__)

// An unaligned load of all four floats; the fourth comes along too, so callers must drop or mask
// that lane.
inline __m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// The four dot products of a row, each x0*y0 + x1*y1 + x2*y2 summed left to right as
// btVector3::dot does, computed side by side: lane k of the result is the k-th product's dot.
inline __m128 Dots(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    // A transpose: the low unpacks pair up the x and y lanes, the high ones z and w. Joining their
    // halves gives x = (p0.x, p1.x, p2.x, p3.x), and y and z likewise, while w is left out of the
    // sum.
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1), lo23 = _mm_unpacklo_ps(p2, p3);
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1), hi23 = _mm_unpackhi_ps(p2, p3);
    const __m128 x = _mm_movelh_ps(lo01, lo23), y = _mm_movehl_ps(lo23, lo01), z = _mm_movelh_ps(hi01, hi23);
    // The grouping (x + y) + z has to stay, because float addition rounds differently in another
    // order.
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

// Copies lane k into every lane so that the lowest, the only one _mm_cvtss_f32 reads, holds it.
template <int k>
inline float Lane(__m128 v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k)));
}

// btSolverBody::internalApplyImpulse: delta += (component * invMass) * impulse * linearFactor,
// deltaAngular += angularComponent * (impulse * angularFactor). The fourth lane of what is added
// is cleared: Bullet's scalar code never touches it, and it starts at +0.
inline void Apply(btSolverBody& body, __m128 normal, const btVector3& angular, __m128 impulse, __m128 xyz) {
    // A solver body without a rigid body behind it takes no impulse, so its deltas stay as they
    // are.
    if (body.m_originalBody == nullptr) {
        return;
    }
    // The nesting of the products fixes the rounding: normal by inverse mass first, then impulse,
    // then linear factor. The angular line below groups differently, multiplying impulse and
    // factor first, and the two must not be made alike.
    const __m128 lin =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(normal, Load(body.m_invMass)), impulse), Load(body.m_linearFactor));
    const __m128 ang = _mm_mul_ps(Load(angular), _mm_mul_ps(impulse, Load(body.m_angularFactor)));
    // The store writes four lanes, so the masked +0 is what keeps the unused fourth float
    // unchanged.
    _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                  _mm_add_ps(Load(body.m_deltaLinearVelocity), _mm_and_ps(lin, xyz)));
    _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                  _mm_add_ps(Load(body.m_deltaAngularVelocity), _mm_and_ps(ang, xyz)));
}

// One row of Bullet's scalar kernel (lower limit only for a contact, both limits for friction),
// returning the same residual.
template <bool kUpper>
inline btScalar Row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, double inverse,
                    __m128 xyz) {
    const __m128 n1 = Load(c.m_contactNormal1);
    const __m128 n2 = Load(c.m_contactNormal2);
    // Starts from the velocity change the row still wants, less the softening term, which grows
    // with the impulse already given. The current delta velocities of both bodies are taken off
    // next.
    btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    const __m128 dots = Dots(_mm_mul_ps(n1, Load(a.m_deltaLinearVelocity)),
                             _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity)),
                             _mm_mul_ps(n2, Load(b.m_deltaLinearVelocity)),
                             _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity)));
    // Lanes 0 and 1 are body A's linear and angular parts, lanes 2 and 3 body B's. Normals of a
    // missing body were set to zero at set-up, so its lanes add nothing and no branch is needed.
    const btScalar deltaVel1Dotn = _mm_cvtss_f32(dots) + Lane<1>(dots);
    const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(dots, dots)) + Lane<3>(dots);
    // Two separate subtractions rather than one of the summed velocities, since merging them would
    // round differently.
    deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
    deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
    deltaImpulse = Clamp<kUpper>(c, deltaImpulse);
    const __m128 impulse = _mm_set1_ps(deltaImpulse);
    // Only the clamped part is applied, which keeps the body deltas in step with m_appliedImpulse.
    // The next row reads these deltas, so rows sharing a body cannot be run side by side or
    // swapped without changing the outcome.
    Apply(a, n1, c.m_angularComponentA, impulse, xyz);
    Apply(b, n2, c.m_angularComponentB, impulse, xyz);
    // Multiplying by the inverse turns the impulse back into a velocity error. The product is made
    // in double, as `inverse` is one, and rounded to float only at the end.
    return static_cast<btScalar>(deltaImpulse * inverse);
}

// The mask for Apply. _mm_set_epi32 takes the highest lane first, so the 0 lands in lane 3 and
// lanes 0 to 2 get all bits set.
struct Lanes {
    __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
};

#else

// Without SSE: Bullet's scalar kernel as it is, inline.
template <bool kUpper>
inline btScalar Row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, double inverse, int) {
    btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
    const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
    deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
    deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
    deltaImpulse = Clamp<kUpper>(c, deltaImpulse);
    // The normal is scaled by the inverse mass beforehand, the same first product as in the SSE
    // Apply.
    a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
    b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
    return static_cast<btScalar>(deltaImpulse * inverse);
}

// Holds nothing of use; it only gives the caller an `xyz` to pass on.
struct Lanes {
    int xyz = 0;
};

#endif

} // namespace

// Tells whether ConvertContact can stand in for Bullet's set-up. Whatever that path leaves out
// must be ruled out here, so a setting newly honoured by one has to be matched in the other.
bool ContactSolver::Plain(const btPersistentManifold& manifold, const btContactSolverInfo& info) const {
    constexpr int kAnisotropic =
        btCollisionObject::CF_ANISOTROPIC_FRICTION | btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION;
    constexpr int kPointSettings = BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP |
                                   BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING |
                                   BT_CONTACT_FLAG_FRICTION_ANCHOR;
    // A second friction direction would need another row per point, and a cached direction would
    // have to be kept, whereas ConvertContact makes one row and overwrites m_lateralFrictionDir1.
    if ((info.m_solverMode & (SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING)) !=
            0 ||
        manifold.getBody0()->hasAnisotropicFriction(kAnisotropic) ||
        manifold.getBody1()->hasAnisotropicFriction(kAnisotropic)) {
        return false;
    }
    // One special point sends the whole manifold to Bullet, as the choice is made per manifold. A
    // manifold without points passes and simply yields no rows.
    for (int j = 0; j < manifold.getNumContacts(); ++j) {
        const btManifoldPoint& cp = manifold.getContactPoint(j);
        if (cp.m_combinedRollingFriction > 0.f || (cp.m_contactPointFlags & kPointSettings) != 0) {
            return false;
        }
    }
    return true;
}

void ContactSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                    const btContactSolverInfo& info) {
    // Manifolds are taken in the order given whichever path they go, so rows land in the pools in
    // that order. The counters count manifolds, even those that add no row.
    for (int i = 0; i < numManifolds; ++i) {
        if (Plain(*manifolds[i], info)) {
            ConvertContact(*manifolds[i], info);
            ++ownSetups_;
        } else {
            // The lower-case convertContact is the base class's, not the ConvertContact of this
            // class.
            convertContact(manifolds[i], info);
            ++bulletSetups_;
        }
    }
}

// Bullet's convertContact for a plain manifold: a contact row for each point within reach, and one
// friction row along the sliding direction (or a fixed one when it does not slide).
void ContactSolver::ConvertContact(btPersistentManifold& manifold, const btContactSolverInfo& info) {
    auto* colObj0 = const_cast<btCollisionObject*>(manifold.getBody0());
    auto* colObj1 = const_cast<btCollisionObject*>(manifold.getBody1());
    // Both bodies are fetched before any pointer into the pool is taken: this call may add an
    // entry and so move the array, which would leave an earlier pointer dangling.
    const int idA = getOrInitSolverBody(*colObj0, info.m_timeStep);
    const int idB = getOrInitSolverBody(*colObj1, info.m_timeStep);
    const btSolverBody* solverBodyA = &m_tmpSolverBodyPool[idA];
    const btSolverBody* solverBodyB = &m_tmpSolverBodyPool[idB];
    // No response between two bodies that cannot move.
    if (solverBodyA->m_invMass.fuzzyZero() && solverBodyB->m_invMass.fuzzyZero()) {
        return;
    }
    for (int j = 0; j < manifold.getNumContacts(); ++j) {
        btManifoldPoint& cp = manifold.getContactPoint(j);
        // Written as a negated <= so that a NaN distance is skipped along with points beyond the
        // threshold.
        if (!(cp.getDistance() <= manifold.getContactProcessingThreshold())) {
            continue;
        }
        btScalar relaxation;
        // Taken before the pool grows, so it is the index the new contact row gets: with 4 rows
        // present it is 4. AddFriction stores it to find the contact again.
        const int frictionIndex = m_tmpSolverContactConstraintPool.size();
        // The new row holds whatever was in memory, so each field read later must be written here
        // or in SetUpContact. The reference stays good through AddFriction, which grows a
        // different pool.
        btSolverConstraint& row = m_tmpSolverContactConstraintPool.expandNonInitializing();
        row.m_solverBodyIdA = idA;
        row.m_solverBodyIdB = idB;
        row.m_originalContactPoint = &cp;
        const btVector3 relPos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
        const btVector3 relPos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
        btVector3 vel1, vel2;
        // These velocities leave out the solver's deltas, so the friction direction does not
        // depend on warm starts already applied for earlier rows.
        solverBodyA->getVelocityInLocalPointNoDelta(relPos1, vel1);
        solverBodyB->getVelocityInLocalPointNoDelta(relPos2, vel2);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = cp.m_normalWorldOnB.dot(vel);
        // Must come before AddFriction, because it also fills in `relaxation`.
        SetUpContact(row, idA, idB, cp, info, relaxation, relPos1, relPos2);
        // The size before AddFriction appends is the index of the friction row to come; contact
        // and friction rows thus point at each other.
        row.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();
        // Removes the normal part and leaves the sliding velocity. For vel (3, -2, 0) and normal
        // (0, 1, 0), relVel is -2 and the rest is (3, 0, 0), which is scaled below to (1, 0, 0).
        cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * relVel;
        const btScalar latRelVel = cp.m_lateralFrictionDir1.length2();
        // The test is on the squared length and keeps a near-zero slide from being divided by its
        // own length. Otherwise btPlaneSpace1 picks two directions perpendicular to the normal, of
        // which only the first gets a row.
        if (!(info.m_solverMode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION) &&
            latRelVel > SIMD_EPSILON) {
            cp.m_lateralFrictionDir1 *= 1.f / btSqrt(latRelVel);
        } else {
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        }
        AddFriction(cp.m_lateralFrictionDir1, idA, idB, frictionIndex, cp, relPos1, relPos2, relaxation,
                    info);
        // Friction starts each solve from zero, unlike the contact row, which may start from a
        // stored impulse.
        m_tmpSolverContactFrictionConstraintPool[row.m_frictionIndex].m_appliedImpulse = 0.f;
    }
}

// Bullet's setupContactConstraint without a point's own stiffness, damping, CFM or ERP.
void ContactSolver::SetUpContact(btSolverConstraint& row, int idA, int idB, btManifoldPoint& cp,
                                 const btContactSolverInfo& info, btScalar& relaxation,
                                 const btVector3& relPos1, const btVector3& relPos2) {
    btSolverBody* bodyA = &m_tmpSolverBodyPool[idA];
    btSolverBody* bodyB = &m_tmpSolverBodyPool[idB];
    // Null for a side that is not simulated as a rigid body; the branches below give that side
    // zero terms.
    btRigidBody* rb0 = bodyA->m_originalBody;
    btRigidBody* rb1 = bodyB->m_originalBody;
    relaxation = info.m_sor;
    const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
    btScalar cfm = info.m_globalCfm;
    const btScalar erp = info.m_erp2;
    cfm *= invTimeStep;
    const btVector3 torqueAxis0 = relPos1.cross(cp.m_normalWorldOnB);
    // The angular velocity change that a unit impulse along the normal causes in body A. Body B
    // gets the opposite impulse, hence the minus sign on its torque axis below.
    row.m_angularComponentA =
        rb0 ? rb0->getInvInertiaTensorWorld() * torqueAxis0 * rb0->getAngularFactor() : btVector3(0, 0, 0);
    const btVector3 torqueAxis1 = relPos2.cross(cp.m_normalWorldOnB);
    row.m_angularComponentB =
        rb1 ? rb1->getInvInertiaTensorWorld() * -torqueAxis1 * rb1->getAngularFactor() : btVector3(0, 0, 0);
    {
        btVector3 vec;
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (rb0) {
            vec = (row.m_angularComponentA).cross(relPos1);
            denom0 = rb0->getInvMass() + cp.m_normalWorldOnB.dot(vec);
        }
        if (rb1) {
            // The minus undoes the sign stored in m_angularComponentB, so body B's rotation adds
            // to the denominator as body A's does.
            vec = (-row.m_angularComponentB).cross(relPos2);
            denom1 = rb1->getInvMass() + cp.m_normalWorldOnB.dot(vec);
        }
        // The impulse needed per unit of relative velocity. If the normal passes through both
        // centres, two bodies of mass 2 give 0.5 + 0.5, so with a relaxation of 1 and no cfm the
        // value is 1.
        row.m_jacDiagABInv = relaxation / (denom0 + denom1 + cfm);
    }
    if (rb0) {
        row.m_contactNormal1 = cp.m_normalWorldOnB;
        row.m_relpos1CrossNormal = torqueAxis0;
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
    }
    if (rb1) {
        row.m_contactNormal2 = -cp.m_normalWorldOnB;
        row.m_relpos2CrossNormal = -torqueAxis1;
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
    }
    btScalar restitution = 0.f;
    // Negative once the overlap exceeds the slop, positive while a gap remains.
    const btScalar penetration = cp.getDistance() + info.m_linearSlop;
    {
        // Restitution uses the rigid bodies' own velocities, without the external force impulses
        // that enter the right-hand side further down.
        const btVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(relPos1) : btVector3(0, 0, 0);
        const btVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(relPos2) : btVector3(0, 0, 0);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = cp.m_normalWorldOnB.dot(vel);
        row.m_friction = cp.m_combinedFriction;
        // Bullet's restitution curve: none below the threshold speed.
        restitution = btFabs(relVel) < info.m_restitutionVelocityThreshold
                          ? btScalar(0.)
                          : cp.m_combinedRestitution * -relVel;
        // relVel is negative when the bodies approach. With a combined restitution of 0.5, -4
        // gives a bounce of 2, while +4 gives -2, which is cut to zero so that parting bodies are
        // not held back.
        if (restitution <= btScalar(0.)) {
            restitution = 0.f;
        }
    }
    if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
        // A starting total must also be put into the body deltas at once, as below, or Row would
        // count an impulse the bodies never received.
        row.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
        if (rb0) {
            bodyA->internalApplyImpulse(row.m_contactNormal1 * bodyA->internalGetInvMass(),
                                        row.m_angularComponentA, row.m_appliedImpulse);
        }
        if (rb1) {
            // The signs cancel in pairs: negated normal and negated impulse give the same change
            // as Row's Apply, which uses both unnegated.
            bodyB->internalApplyImpulse(-row.m_contactNormal2 * bodyB->internalGetInvMass(),
                                        -row.m_angularComponentB, -(btScalar)row.m_appliedImpulse);
        }
    } else {
        row.m_appliedImpulse = 0.f;
    }
    row.m_appliedPushImpulse = 0.f;
    const btVector3 zero(0, 0, 0);
    const btVector3 externalForceImpulseA = bodyA->m_originalBody ? bodyA->m_externalForceImpulse : zero;
    const btVector3 externalTorqueImpulseA = bodyA->m_originalBody ? bodyA->m_externalTorqueImpulse : zero;
    const btVector3 externalForceImpulseB = bodyB->m_originalBody ? bodyB->m_externalForceImpulse : zero;
    const btVector3 externalTorqueImpulseB = bodyB->m_originalBody ? bodyB->m_externalTorqueImpulse : zero;
    // Speed along the normal at the start of the step, external impulses included. Warm-start
    // deltas are not in it, because Row subtracts the deltas itself.
    const btScalar vel1Dotn = row.m_contactNormal1.dot(bodyA->m_linearVelocity + externalForceImpulseA) +
                              row.m_relpos1CrossNormal.dot(bodyA->m_angularVelocity + externalTorqueImpulseA);
    const btScalar vel2Dotn = row.m_contactNormal2.dot(bodyB->m_linearVelocity + externalForceImpulseB) +
                              row.m_relpos2CrossNormal.dot(bodyB->m_angularVelocity + externalTorqueImpulseB);
    const btScalar relVel = vel1Dotn + vel2Dotn;
    btScalar positionalError = 0.f;
    btScalar velocityError = restitution - relVel;
    if (penetration > 0) {
        positionalError = 0;
        // Lets the bodies close the gap within the step. With a gap of 0.1, a step of 0.02 and no
        // bounce, an approach at 5 gives 5 - 5 = 0, so no impulse is asked for.
        velocityError -= penetration * invTimeStep;
    } else {
        // Corrects only the fraction erp of the overlap per step: 0.02 deep with erp 0.2 and a
        // step of 0.02 asks for a parting speed of 0.2.
        positionalError = -penetration * erp * invTimeStep;
    }
    const btScalar penetrationImpulse = positionalError * row.m_jacDiagABInv;
    const btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
    // Deeper overlap means a smaller penetration value. With a threshold of -0.04, -0.02 is
    // handled together with the velocity and -0.05 is split off.
    if (!info.m_splitImpulse || (penetration > info.m_splitImpulsePenetrationThreshold)) {
        row.m_rhs = penetrationImpulse + velocityImpulse; // position and velocity in one
        row.m_rhsPenetration = 0.f;
    } else {
        row.m_rhs = velocityImpulse; // the position corrected on its own
        row.m_rhsPenetration = penetrationImpulse;
    }
    // Scaled in advance because Row multiplies it straight into the accumulated impulse, without
    // m_jacDiagABInv.
    row.m_cfm = cfm * row.m_jacDiagABInv;
    // Zero as the lower limit means a contact can push but not pull.
    row.m_lowerLimit = 0;
    row.m_upperLimit = 1e10f;
}

// Bullet's addFrictionConstraint and setupFrictionConstraint, with no target speed, no slip and no
// friction anchor.
void ContactSolver::AddFriction(const btVector3& axis, int idA, int idB, int frictionIndex,
                                btManifoldPoint& cp, const btVector3& relPos1, const btVector3& relPos2,
                                btScalar relaxation, const btContactSolverInfo&) {
    btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
    // Here the index names the contact row whose impulse limits this friction; in a contact row
    // the same field names the friction row.
    row.m_frictionIndex = frictionIndex;
    const btSolverBody& solverBodyA = m_tmpSolverBodyPool[idA];
    const btSolverBody& solverBodyB = m_tmpSolverBodyPool[idB];
    btRigidBody* body0 = solverBodyA.m_originalBody;
    btRigidBody* body1 = solverBodyB.m_originalBody;
    row.m_solverBodyIdA = idA;
    row.m_solverBodyIdB = idB;
    row.m_friction = cp.m_combinedFriction;
    row.m_originalContactPoint = nullptr;
    row.m_appliedImpulse = 0.f;
    row.m_appliedPushImpulse = 0.f;
    if (body0) {
        row.m_contactNormal1 = axis;
        const btVector3 torqueAxis = relPos1.cross(row.m_contactNormal1);
        row.m_relpos1CrossNormal = torqueAxis;
        row.m_angularComponentA = body0->getInvInertiaTensorWorld() * torqueAxis * body0->getAngularFactor();
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
        row.m_angularComponentA.setZero();
    }
    if (body1) {
        row.m_contactNormal2 = -axis;
        // Crossed with the already negated normal, so m_angularComponentB has the same sign
        // convention as in SetUpContact.
        const btVector3 torqueAxis = relPos2.cross(row.m_contactNormal2);
        row.m_relpos2CrossNormal = torqueAxis;
        row.m_angularComponentB = body1->getInvInertiaTensorWorld() * torqueAxis * body1->getAngularFactor();
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
        row.m_angularComponentB.setZero();
    }
    {
        btVector3 vec;
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (body0) {
            vec = (row.m_angularComponentA).cross(relPos1);
            denom0 = body0->getInvMass() + axis.dot(vec);
        }
        if (body1) {
            vec = (-row.m_angularComponentB).cross(relPos2);
            denom1 = body1->getInvMass() + axis.dot(vec);
        }
        // There is no cfm in this sum to keep it from zero; ConvertContact has already turned away
        // pairs in which neither body can move.
        row.m_jacDiagABInv = relaxation / (denom0 + denom1);
    }
    const btVector3 zero(0, 0, 0);
    // External force is counted but external torque is not, unlike in SetUpContact. Making the two
    // alike would change the resulting impulses.
    const btScalar vel1Dotn =
        row.m_contactNormal1.dot(body0 ? solverBodyA.m_linearVelocity + solverBodyA.m_externalForceImpulse
                                       : zero) +
        row.m_relpos1CrossNormal.dot(body0 ? solverBodyA.m_angularVelocity : zero);
    const btScalar vel2Dotn =
        row.m_contactNormal2.dot(body1 ? solverBodyB.m_linearVelocity + solverBodyB.m_externalForceImpulse
                                       : zero) +
        row.m_relpos2CrossNormal.dot(body1 ? solverBodyB.m_angularVelocity : zero);
    const btScalar relVel = vel1Dotn + vel2Dotn;
    const btScalar velocityError = btScalar(0) - relVel; // no target speed
    const btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
    const btScalar penetrationImpulse = btScalar(0);
    row.m_rhs = penetrationImpulse + velocityImpulse;
    row.m_rhsPenetration = 0.f;
    row.m_cfm = 0; // no slip
    // Provisional limits: solveSingleIteration replaces them with ones scaled by the contact's
    // impulse before it runs the row.
    row.m_lowerLimit = -row.m_friction;
    row.m_upperLimit = row.m_friction;
}

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) {
    // Has to run first, since it fills the pools, by way of convertContacts, that the inverses are
    // computed from.
    const btScalar out = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    auto inverses = [](const btConstraintArray& rows, btAlignedObjectArray<double>& to) {
        to.resizeNoInitialize(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            // Stored by the row's place in the pool, not by its place in the solving order, and
            // computed in double.
            to[i] = 1. / rows[i].m_jacDiagABInv;
        }
    };
    inverses(m_tmpSolverContactConstraintPool, contactInverse_);
    inverses(m_tmpSolverContactFrictionConstraintPool, frictionInverse_);
    return out;
}

btScalar ContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    // Each condition rules out work the loops below do not do: joints, rolling friction,
    // reshuffling the order, alternating contacts with frictions, and iterations past the contact
    // count. All of it is checked anew each iteration, so a solve may mix both paths.
    const bool plain = numConstraints == 0 && m_tmpSolverNonContactConstraintPool.size() == 0 &&
                       m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 &&
                       (info.m_solverMode &
                        (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) == 0 &&
                       iteration < info.m_numIterations;
    if (!plain) {
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies,
                                                                         manifolds, numManifolds, constraints,
                                                                         numConstraints, info, debugDrawer);
    }
    ++ownIterations_;
    // Without bodies there is no first element for `pool` to point at.
    if (m_tmpSolverBodyPool.size() == 0) {
        return 0.f;
    }
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    // Only the counts are compared, so rows changed in place after set-up would keep their old
    // inverses.
    if (contactInverse_.size() != contacts || frictionInverse_.size() != frictions) {
        // Only if rows came some other way than through the setup above: the inverses made now.
        contactInverse_.resizeNoInitialize(contacts);
        for (int i = 0; i < contacts; ++i) {
            contactInverse_[i] = 1. / m_tmpSolverContactConstraintPool[i].m_jacDiagABInv;
        }
        frictionInverse_.resizeNoInitialize(frictions);
        for (int i = 0; i < frictions; ++i) {
            frictionInverse_[i] = 1. / m_tmpSolverContactFrictionConstraintPool[i].m_jacDiagABInv;
        }
    }
    const Lanes lanes;
    // Stays valid throughout, as nothing in the loops adds a body.
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    btScalar residualSq = 0.f;
    // Every contact, then every friction row of a contact that pushes, as Bullet orders them.
    for (int j = 0; j < contacts; ++j) {
        // The order array gives the pool index; the row and its inverse both go by i, not j.
        const int i = m_orderTmpConstraintPool[j];
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
        const btScalar r =
            Row<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c, contactInverse_[i], lanes.xyz);
        // Keeps the largest squared residual rather than a sum: -3 and 2 give 9.
        residualSq = btMax(residualSq, r * r);
    }
    for (int j = 0; j < frictions; ++j) {
        const int i = m_orderFrictionConstraintPool[j];
        btSolverConstraint& f = m_tmpSolverContactFrictionConstraintPool[i];
        // The contact loop above has just updated this total, so friction is bounded by the
        // current push and not the previous iteration's.
        const btScalar total = m_tmpSolverContactConstraintPool[f.m_frictionIndex].m_appliedImpulse;
        // A contact that does not push leaves its friction row untouched, with limits and
        // accumulated impulse as they were.
        if (total > btScalar(0)) {
            // With a friction of 0.5 and a contact impulse of 10, the friction impulse may lie
            // between -5 and 5.
            f.m_lowerLimit = -(f.m_friction * total);
            f.m_upperLimit = f.m_friction * total;
            const btScalar r = Row<true>(pool[f.m_solverBodyIdA], pool[f.m_solverBodyIdB], f,
                                         frictionInverse_[i], lanes.xyz);
            residualSq = btMax(residualSq, r * r);
        }
    }
    // Goes back to Bullet's iteration loop, which can stop early when the residual is small
    // enough.
    return residualSq;
}

} // namespace engine::detail

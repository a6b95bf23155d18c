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
    const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kUpper && sum > c.m_upperLimit) {
        deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    return deltaImpulse;
}

#if defined(__SSE2__)

inline __m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// The four dot products of a row, each x0*y0 + x1*y1 + x2*y2 summed left to right as
// btVector3::dot does, computed side by side: lane k of the result is the k-th product's dot.
inline __m128 Dots(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1), lo23 = _mm_unpacklo_ps(p2, p3);
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1), hi23 = _mm_unpackhi_ps(p2, p3);
    const __m128 x = _mm_movelh_ps(lo01, lo23), y = _mm_movehl_ps(lo23, lo01), z = _mm_movelh_ps(hi01, hi23);
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

template <int k>
inline float Lane(__m128 v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k)));
}

// btSolverBody::internalApplyImpulse: delta += (component * invMass) * impulse * linearFactor,
// deltaAngular += angularComponent * (impulse * angularFactor). The fourth lane of what is added
// is cleared: Bullet's scalar code never touches it, and it starts at +0.
inline void Apply(btSolverBody& body, __m128 normal, const btVector3& angular, __m128 impulse, __m128 xyz) {
    if (body.m_originalBody == nullptr) {
        return;
    }
    const __m128 lin =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(normal, Load(body.m_invMass)), impulse), Load(body.m_linearFactor));
    const __m128 ang = _mm_mul_ps(Load(angular), _mm_mul_ps(impulse, Load(body.m_angularFactor)));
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
    btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
    const __m128 dots = Dots(_mm_mul_ps(n1, Load(a.m_deltaLinearVelocity)),
                             _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity)),
                             _mm_mul_ps(n2, Load(b.m_deltaLinearVelocity)),
                             _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity)));
    const btScalar deltaVel1Dotn = _mm_cvtss_f32(dots) + Lane<1>(dots);
    const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(dots, dots)) + Lane<3>(dots);
    deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
    deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
    deltaImpulse = Clamp<kUpper>(c, deltaImpulse);
    const __m128 impulse = _mm_set1_ps(deltaImpulse);
    Apply(a, n1, c.m_angularComponentA, impulse, xyz);
    Apply(b, n2, c.m_angularComponentB, impulse, xyz);
    return static_cast<btScalar>(deltaImpulse * inverse);
}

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
    a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
    b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
    return static_cast<btScalar>(deltaImpulse * inverse);
}

struct Lanes {
    int xyz = 0;
};

#endif

} // namespace

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) {
    const btScalar out = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    auto inverses = [](const btConstraintArray& rows, btAlignedObjectArray<double>& to) {
        to.resizeNoInitialize(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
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
    if (m_tmpSolverBodyPool.size() == 0) {
        return 0.f;
    }
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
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
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    btScalar residualSq = 0.f;
    // Every contact, then every friction row of a contact that pushes, as Bullet orders them.
    for (int j = 0; j < contacts; ++j) {
        const int i = m_orderTmpConstraintPool[j];
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
        const btScalar r =
            Row<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c, contactInverse_[i], lanes.xyz);
        residualSq = btMax(residualSq, r * r);
    }
    for (int j = 0; j < frictions; ++j) {
        const int i = m_orderFrictionConstraintPool[j];
        btSolverConstraint& f = m_tmpSolverContactFrictionConstraintPool[i];
        const btScalar total = m_tmpSolverContactConstraintPool[f.m_frictionIndex].m_appliedImpulse;
        if (total > btScalar(0)) {
            f.m_lowerLimit = -(f.m_friction * total);
            f.m_upperLimit = f.m_friction * total;
            const btScalar r = Row<true>(pool[f.m_solverBodyIdA], pool[f.m_solverBodyIdB], f,
                                         frictionInverse_[i], lanes.xyz);
            residualSq = btMax(residualSq, r * r);
        }
    }
    return residualSq;
}

} // namespace engine::detail

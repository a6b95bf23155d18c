/*
 * Steps poses forward in time, four at once where SSE2 is available and one by one otherwise. The
 * wide path gathers the four steps' matrices into one register per element, builds each turn as a
 * quaternion, multiplies it onto the rotation read from the basis and writes the product back as
 * rows. Apart from the sines and cosines, both sides of a branch are computed and a mask picks per
 * lane, so a lane may hold a division by zero that is then thrown away. Sums and products must
 * keep their grouping, since another order can change the last bit and part from Bullet's result.
 */
#include "engine/physics/detail/PoseIntegration.h"

#include <LinearMath/btTransformUtil.h>

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace engine::detail {

#if defined(__SSE2__)

namespace {

// glibc's sincosf is the same code as its sinf and cosf (the same floats, checked for every float
// in [-4, 4]) in one call; elsewhere the two calls.
inline void SineAndCosine(btScalar x, btScalar& sine, btScalar& cosine) {
#if defined(__GLIBC__) && !defined(BT_USE_DOUBLE_PRECISION)
    sincosf(x, &sine, &cosine);
#else
    sine = std::sin(x);
    cosine = std::cos(x);
#endif
}

// Takes a where the mask's bits are set and b elsewhere. The mask must be all ones or all zeros in
// each lane, as SSE comparisons give it, or the bits of a and b would mix.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four poses of btTransformUtil::integrateTransform, lane k the k-th step's: the same operations
// in the same order lane by lane, each branch of Bullet's taken as a choice of lanes.
void IntegrateFour(const PoseStep* steps, btScalar timeStep) {
    __m128 m[3][4]; // m[r][c]: row r, column c of each basis (c = 3 the rows' fourth floats)
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            m[r][k] = _mm_loadu_ps(steps[k].current->getBasis()[r].m_floats);
        }
        // Before this, register k holds the whole row of step k; after it, register c holds column
        // c of that row for all four steps.
        _MM_TRANSPOSE4_PS(m[r][0], m[r][1], m[r][2], m[r][3]);
    }
    __m128 w[4];
    for (int k = 0; k < 4; ++k) {
        w[k] = _mm_loadu_ps(steps[k].angular->m_floats);
    }
    _MM_TRANSPOSE4_PS(w[0], w[1], w[2], w[3]);
    btVector3 origins[4];
    for (int k = 0; k < 4; ++k) {
        origins[k] = steps[k].current->getOrigin() + *steps[k].linear * timeStep;
    }

    // The turn over the step, Bullet's exponential map.
    const __m128 dt = _mm_set1_ps(timeStep);
    const __m128 angle2 =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(w[0], w[0]), _mm_mul_ps(w[1], w[1])), _mm_mul_ps(w[2], w[2]));
    // The mask makes the angle zero where the squared speed is not above SIMD_EPSILON; those lanes
    // then take the series below.
    __m128 angle = _mm_and_ps(_mm_cmpgt_ps(angle2, _mm_set1_ps(SIMD_EPSILON)), _mm_sqrt_ps(angle2));
    // ANGULAR_MOTION_THRESHOLD is a quarter of pi, so at a step of 1/60 s the limit is about 47.1
    // rad/s, and a body at 100 rad/s (1.67 rad a step) has its angle replaced by 47.1. A zero
    // timeStep makes the limit infinite, but angle * dt is then 0 and the limit is not picked.
    const btScalar limit = ANGULAR_MOTION_THRESHOLD / timeStep;
    angle = Select(_mm_cmpgt_ps(_mm_mul_ps(angle, dt), _mm_set1_ps(ANGULAR_MOTION_THRESHOLD)),
                   _mm_set1_ps(limit), angle);
    const __m128 taylor = _mm_cmplt_ps(angle, _mm_set1_ps(btScalar(0.001)));
    const btScalar cube = timeStep * timeStep * timeStep * btScalar(0.020833333333);
    // Replaces sin(angle * dt / 2) / angle at small angles, where the quotient tends to 0 / 0, by
    // its first two terms: dt / 2 - dt^3 * angle^2 / 48. For a body that does not turn this is
    // just dt / 2.
    const __m128 series = _mm_sub_ps(_mm_set1_ps(btScalar(0.5) * timeStep),
                                     _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(cube), angle), angle));
    alignas(16) float angles[4], cosArguments[4], sinArguments[4], sines[4], cosines[4];
    _mm_store_ps(angles, angle);
    // The half angle is multiplied out twice, in the two groupings Bullet uses for the cosine and
    // the sine. One call may serve both only if the results have the same bits, which the memcmp
    // below checks.
    _mm_store_ps(cosArguments, _mm_mul_ps(_mm_mul_ps(angle, dt), _mm_set1_ps(btScalar(0.5))));
    _mm_store_ps(sinArguments, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(btScalar(0.5)), angle), dt));
    const int small = _mm_movemask_ps(taylor);
    for (int k = 0; k < 4; ++k) {
        // Lanes on the series keep this 0; their quotient, 0 / 0 at rest, is discarded when factor
        // is selected.
        sines[k] = 0;
        if ((small >> k) & 1) {
            cosines[k] = cosArguments[k] == 0 ? btScalar(1) : std::cos(cosArguments[k]);
        } else if (std::memcmp(&sinArguments[k], &cosArguments[k], sizeof(btScalar)) == 0) {
            SineAndCosine(sinArguments[k], sines[k], cosines[k]);
        } else {
            sines[k] = std::sin(sinArguments[k]);
            cosines[k] = std::cos(cosArguments[k]);
        }
    }
    const __m128 factor = Select(taylor, series, _mm_div_ps(_mm_load_ps(sines), angle));
    // w keeps its full length even where the angle was limited, so the turn need not be a unit
    // quaternion; the product is normalised further down.
    const __m128 tx = _mm_mul_ps(w[0], factor), ty = _mm_mul_ps(w[1], factor), tz = _mm_mul_ps(w[2], factor);
    const __m128 tw = _mm_load_ps(cosines);

    // btMatrix3x3::getRotation: from the trace when it is positive, else from the largest
    // diagonal element (i), each case's square root and quotient taken lane by lane.
    const __m128 one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
    const __m128 m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
    const __m128 trace = _mm_add_ps(_mm_add_ps(m00, m11), m22);
    const __m128 positive = _mm_cmpgt_ps(trace, _mm_setzero_ps());
    const __m128 lt01 = _mm_cmplt_ps(m00, m11);
    // Exactly one of i0, i1 and i2 is set in each lane, and a tie goes to the lower index because
    // the comparisons are strict. A half turn about y has the diagonal (-1, 1, -1): the trace is
    // -1, i1 is set, r1 is 4, its root 2, and qy comes out as 1.
    const __m128 i2 = Select(lt01, _mm_cmplt_ps(m11, m22), _mm_cmplt_ps(m00, m22));
    const __m128 i1 = _mm_andnot_ps(i2, lt01);
    const __m128 i0 = _mm_andnot_ps(_mm_or_ps(i1, i2), _mm_castsi128_ps(_mm_set1_epi32(-1)));
    const __m128 r0 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(m00, m11), m22), one);
    const __m128 r1 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(m11, m22), m00), one);
    const __m128 r2 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(m22, m00), m11), one);
    const __m128 radicand = Select(positive, _mm_add_ps(trace, one), Select(i0, r0, Select(i1, r1, r2)));
    const __m128 root = _mm_sqrt_ps(radicand);
    const __m128 halfRoot = _mm_mul_ps(root, half);
    const __m128 s = _mm_div_ps(half, root);
    // The differences across the diagonal give x, y and z when the trace is positive, and w in the
    // other cases; the sums below then give the two remaining vector parts.
    const __m128 d21 = _mm_sub_ps(m[2][1], m[1][2]), d02 = _mm_sub_ps(m[0][2], m[2][0]),
                 d10 = _mm_sub_ps(m[1][0], m[0][1]);
    const __m128 p01 = _mm_add_ps(m[0][1], m[1][0]), p02 = _mm_add_ps(m[0][2], m[2][0]),
                 p12 = _mm_add_ps(m[1][2], m[2][1]);
    const __m128 qx = Select(positive, _mm_mul_ps(d21, s),
                             Select(i0, halfRoot, Select(i1, _mm_mul_ps(p01, s), _mm_mul_ps(p02, s))));
    const __m128 qy = Select(positive, _mm_mul_ps(d02, s),
                             Select(i0, _mm_mul_ps(p01, s), Select(i1, halfRoot, _mm_mul_ps(p12, s))));
    const __m128 qz = Select(positive, _mm_mul_ps(d10, s),
                             Select(i0, _mm_mul_ps(p02, s), Select(i1, _mm_mul_ps(p12, s), halfRoot)));
    const __m128 qw =
        Select(positive, halfRoot,
               Select(i0, _mm_mul_ps(d21, s), Select(i1, _mm_mul_ps(d02, s), _mm_mul_ps(d10, s))));

    // The turn times the rotation (Bullet's quaternion product), normalised when it can be.
    __m128 x = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tw, qx), _mm_mul_ps(tx, qw)), _mm_mul_ps(ty, qz)),
                          _mm_mul_ps(tz, qy));
    __m128 y = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tw, qy), _mm_mul_ps(ty, qw)), _mm_mul_ps(tz, qx)),
                          _mm_mul_ps(tx, qz));
    __m128 z = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tw, qz), _mm_mul_ps(tz, qw)), _mm_mul_ps(tx, qy)),
                          _mm_mul_ps(ty, qx));
    __m128 q = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(tw, qw), _mm_mul_ps(tx, qx)), _mm_mul_ps(ty, qy)),
                          _mm_mul_ps(tz, qz));
    auto length2 = [](__m128 a, __m128 b, __m128 c, __m128 e) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)), _mm_mul_ps(c, c)),
                          _mm_mul_ps(e, e));
    };
    const __m128 epsilon = _mm_set1_ps(SIMD_EPSILON);
    const __m128 l2 = length2(x, y, z, q);
    const __m128 normalise = _mm_cmpgt_ps(l2, epsilon);
    const __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(l2));
    x = Select(normalise, _mm_mul_ps(x, inverse), x);
    y = Select(normalise, _mm_mul_ps(y, inverse), y);
    z = Select(normalise, _mm_mul_ps(z, inverse), z);
    q = Select(normalise, _mm_mul_ps(q, inverse), q);

    // btMatrix3x3::setRotation, or the basis kept where the rotation is too short to use.
    const __m128 d = length2(x, y, z, q);
    const __m128 usable = _mm_cmpgt_ps(d, epsilon);
    const __m128 scale = _mm_div_ps(_mm_set1_ps(2.f), d);
    const __m128 xs = _mm_mul_ps(x, scale), ys = _mm_mul_ps(y, scale), zs = _mm_mul_ps(z, scale);
    const __m128 wx = _mm_mul_ps(q, xs), wy = _mm_mul_ps(q, ys), wz = _mm_mul_ps(q, zs);
    const __m128 xx = _mm_mul_ps(x, xs), xy = _mm_mul_ps(x, ys), xz = _mm_mul_ps(x, zs);
    const __m128 yy = _mm_mul_ps(y, ys), yz = _mm_mul_ps(y, zs), zz = _mm_mul_ps(z, zs);
    const __m128 zero = _mm_setzero_ps();
    __m128 out[3][4] = {
        {_mm_sub_ps(one, _mm_add_ps(yy, zz)), _mm_sub_ps(xy, wz), _mm_add_ps(xz, wy), zero},
        {_mm_add_ps(xy, wz), _mm_sub_ps(one, _mm_add_ps(xx, zz)), _mm_sub_ps(yz, wx), zero},
        {_mm_sub_ps(xz, wy), _mm_add_ps(yz, wx), _mm_sub_ps(one, _mm_add_ps(xx, yy)), zero},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Kept lanes keep the row's fourth float too, where the others get zero.
            out[r][c] = Select(usable, out[r][c], m[r][c]);
        }
        // Back from one register per column to one per step: out[r][k] is now row r of step k.
        _MM_TRANSPOSE4_PS(out[r][0], out[r][1], out[r][2], out[r][3]);
    }
    // Nothing is written until all four steps have been read, which is what lets predicted be the
    // step's own current. With another step's current, the result would depend on which group of
    // four each step falls in.
    for (int k = 0; k < 4; ++k) {
        btTransform& predicted = *steps[k].predicted;
        for (int r = 0; r < 3; ++r) {
            _mm_storeu_ps(predicted.getBasis()[r].m_floats, out[r][k]);
        }
        predicted.setOrigin(origins[k]);
    }
}

} // namespace

void IntegratePoses(const PoseStep* steps, int count, btScalar timeStep) {
    int i = 0;
    // Ten poses make two groups of four and leave two for the loop below; a count of zero does
    // nothing.
    for (; i + 4 <= count; i += 4) {
        IntegrateFour(steps + i, timeStep);
    }
    for (; i < count; ++i) {
        btTransformUtil::integrateTransform(*steps[i].current, *steps[i].linear, *steps[i].angular, timeStep,
                                            *steps[i].predicted);
    }
}

#else

void IntegratePoses(const PoseStep* steps, int count, btScalar timeStep) {
    for (int i = 0; i < count; ++i) {
        btTransformUtil::integrateTransform(*steps[i].current, *steps[i].linear, *steps[i].angular, timeStep,
                                            *steps[i].predicted);
    }
}

#endif

} // namespace engine::detail

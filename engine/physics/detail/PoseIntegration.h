#pragma once
// Bodies' poses over a step, as btTransformUtil::integrateTransform works them out, bit for bit.
#include <LinearMath/btTransform.h>

namespace engine::detail {

/// One pose for IntegratePoses: `current` at `linear` and `angular` to `predicted` (which may be
/// `current`, but no other step's).
struct PoseStep {
    const btTransform* current;
    const btVector3* linear;
    const btVector3* angular;
    btTransform* predicted;
};

/// btTransformUtil::integrateTransform for each step, the same floats, four poses side by side
/// where SSE allows: each pose is a long chain of dependent divisions and square roots, which four
/// lanes share, and the sine and cosine of a turn's half angle come from one call (none when the
/// body does not turn). The last count % 4 poses are Bullet's own.
void IntegratePoses(const PoseStep* steps, int count, btScalar timeStep);

} // namespace engine::detail

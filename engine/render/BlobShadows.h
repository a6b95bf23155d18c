#pragma once
// Soft shadows for balls without a shadow map: each ball near the ground gets a small contact
// blob right under it, and balls standing over the ground (an enemy's body) pool into a few wide,
// faint blobs, one per patch of ground they cover, shifted away from the key light with their
// height. Plain CPU work on the frame's ball list; the renderer lays the blobs on the ground.
#include <vector>

#include "engine/render/RenderList.h"

namespace engine {

struct BlobShadowSettings {
    float contactHeight = 0.3f; ///< a ball whose lowest point is this close to the ground touches it
    float contactStrength = 0.45f;
    float bodyHeight = 2.0f;  ///< balls up to this high darken the patch under them
    float patch = 0.2f;       ///< side of a ground patch, metres
    float patchBalls = 14.0f; ///< the weight of balls that makes a patch as dark as it gets
    float patchStrength = 0.3f;
};

/// Appends the balls' blobs to `out`. `lightDirection` is the way the key light travels.
void GatherBallShadows(const std::vector<BallInstance>& balls, const Environment& env,
                       glm::vec3 lightDirection, std::vector<BlobShadow>& out,
                       const BlobShadowSettings& settings = {});

} // namespace engine

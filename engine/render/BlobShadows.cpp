#include "engine/render/BlobShadows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace engine {

namespace {

struct Patch {
    float weight = 0.0f;
    float x = 0.0f, z = 0.0f; // weighted sums of the shifted positions
};

std::uint64_t PatchKey(float x, float z, float side) {
    const auto ix = static_cast<std::int32_t>(std::floor(x / side));
    const auto iz = static_cast<std::int32_t>(std::floor(z / side));
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
           static_cast<std::uint32_t>(iz);
}

} // namespace

void GatherBallShadows(const std::vector<BallInstance>& balls, const Environment& env,
                       glm::vec3 lightDirection, std::vector<BlobShadow>& out, const BlobShadowSettings& s) {
    // Where a ball's shadow falls, per metre of height: along the light, never far (a low sun
    // would throw body shadows metres away from the feet).
    glm::vec2 lean(0.0f);
    if (glm::length(lightDirection) > 1e-6f) {
        const glm::vec3 d = glm::normalize(lightDirection);
        lean = glm::vec2(d.x, d.z) / std::max(-d.y, 0.5f) * 0.5f;
    }
    thread_local std::unordered_map<std::uint64_t, Patch> patches;
    patches.clear();
    for (const BallInstance& b : balls) {
        if (!(b.radius > 0.0f) || !std::isfinite(b.center.x + b.center.y + b.center.z)) {
            continue;
        }
        const float h = b.center.y - b.radius - env.groundHeight;
        if (h < -b.radius || h >= s.bodyHeight) {
            continue; // under the ground, or too high to darken it
        }
        const float lift = std::max(h, 0.0f);
        if (lift < s.contactHeight) {
            const float near = 1.0f - lift / s.contactHeight;
            out.push_back(
                {{b.center.x, b.center.z}, b.radius * (1.9f - 0.3f * near), s.contactStrength * near * near});
        }
        const glm::vec2 at = glm::vec2(b.center.x, b.center.z) + lean * lift;
        const float w = 1.0f - lift / s.bodyHeight;
        Patch& p = patches[PatchKey(at.x, at.y, s.patch)];
        p.weight += w;
        p.x += at.x * w;
        p.z += at.y * w;
    }
    for (const auto& [key, p] : patches) {
        if (p.weight <= 0.0f) {
            continue;
        }
        const float dark = std::min(p.weight / s.patchBalls, 1.0f);
        if (dark < 0.05f) {
            continue; // a lone ball's patch: its contact blob is enough
        }
        out.push_back({{p.x / p.weight, p.z / p.weight}, s.patch * 1.3f, s.patchStrength * dark});
    }
}

} // namespace engine

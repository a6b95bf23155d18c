#pragma once
// Keeps the gun on screen while the aim turns it. The player node turns about the eye, so turning
// it carries the gun across the view; past some angle the gun would leave the screen (at once in a
// portrait window). The limit is worked out from what is drawn: the corners of the gun's meshes,
// projected by the camera, must stay inside a box of the screen.
#include "engine/math/Math.h"
#include "engine/object/GameObject.h"

#include <vector>

namespace engine {
class Camera;
}

namespace Vantrok::GameLogic {

/// Where the gun may be drawn, as fractions of the screen (origin bottom-left). The bottom edge
/// leaves the row of colour buttons free; the top edge stays below the HUD's banner and line.
struct GunScreenBox {
    engine::Vec2 min{0.015f, 0.125f};
    engine::Vec2 max{0.985f, 0.62f};
};

/// The corners of the bounds of every active mesh below `player`, in the player node's own frame,
/// leaving out the subtrees of `skip` (the muzzle flash) and of nodes named "CollectBallPoint"
/// (the loose gun balls).
std::vector<engine::Vec3> GunCorners(engine::Transform player, engine::GameObject skip);

/// True when every corner, with the player node at local rotation `local`, projects inside the box.
bool GunInView(const engine::Camera& camera, engine::Transform player, const engine::Quat& local,
               const std::vector<engine::Vec3>& corners, const GunScreenBox& box);

/// The local rotation nearest to `wanted`, on the way from no turn to it, that keeps the gun in
/// view; `wanted` itself when it does. When the gun is out of view even unturned, `wanted`.
engine::Quat LimitGunTurn(const engine::Camera& camera, engine::Transform player, const engine::Quat& wanted,
                          const std::vector<engine::Vec3>& corners, const GunScreenBox& box = {});

/// Keeps the drawn gun on screen without turning any node the game reads: the player node turns
/// exactly as its aim says (its trigger, the barrels' "Center" and "CollectPoint" with it); only the
/// gun's visible model, the top-most mesh nodes below the player (as GunCorners finds them), is
/// turned back about the player node by what LimitGunTurn would have cut. Each frame begins by
/// putting those mesh nodes back where they rest under their parents.
class GunMeshFraming {
public:
    void Apply(const engine::Camera& camera, engine::Transform player, engine::GameObject skip,
               const GunScreenBox& box = {});

private:
    struct Rest {
        engine::Transform node;
        engine::Vec3 position{0.0f};
        engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    void Collect(engine::Transform node, engine::GameObject skip, std::vector<engine::Transform>& out) const;
    std::vector<Rest> rest_;
};

} // namespace Vantrok::GameLogic

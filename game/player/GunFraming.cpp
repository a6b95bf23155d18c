/*
 * Measures the drawn gun as mesh-bound corners in the player node's frame, tests their projection
 * against a screen box and searches for the share of the aim turn that still fits. Apply runs that
 * chain: it restores the mesh nodes it moved before, measures, then turns them back by the excess.
 * Restoring has to come first, or the previous correction would be measured as part of the gun.
 * The rest poses are the only state kept between calls.
 */
#include "game/player/GunFraming.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace Vantrok::GameLogic {

namespace {

// An inactive node ends its whole branch, while a missing or disabled renderer leaves out only
// that node's own mesh and its children are still visited.
void AddCorners(engine::Transform node, const engine::Mat4& toPlayer, engine::GameObject skip,
                std::vector<engine::Vec3>& out) {
    if (!node.gameObject().activeSelf() || node.gameObject() == skip || node.name() == "CollectBallPoint") {
        return;
    }
    const engine::Mat4 m = toPlayer * node.localToWorldMatrix();
    if (auto* r = node.gameObject().GetComponent<engine::MeshRenderer>(); r != nullptr && r->enabled()) {
        if (engine::MeshRef mesh = r->GetMesh(); mesh && !mesh->positions.empty()) {
            engine::Vec3 lo(1e30f), hi(-1e30f);
            for (const engine::Vec3& p : mesh->positions) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            // A negative meshScale only swaps the two ends; the combinations below still give the
            // same corners.
            lo *= r->meshScale;
            hi *= r->meshScale;
            // Each bit of i picks one axis end: i = 5 (binary 101) takes hi.x, lo.y, hi.z.
            for (int i = 0; i < 8; ++i) {
                const engine::Vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
                out.push_back(engine::Vec3(m * engine::Vec4(c, 1.0f)));
            }
        }
    }
    for (engine::Transform child : node.children()) {
        AddCorners(child, toPlayer, skip, out);
    }
}

} // namespace

std::vector<engine::Vec3> GunCorners(engine::Transform player, engine::GameObject skip) {
    std::vector<engine::Vec3> corners;
    if (!player) {
        return corners;
    }
    // Taking the player's present pose out of the corners lets them be tested later under any
    // other rotation.
    const engine::Mat4 toPlayer = glm::inverse(player.localToWorldMatrix());
    for (engine::Transform child : player.children()) {
        AddCorners(child, toPlayer, skip, corners);
    }
    return corners;
}

bool GunInView(const engine::Camera& camera, engine::Transform player, const engine::Quat& local,
               const std::vector<engine::Vec3>& corners, const GunScreenBox& box) {
    const engine::Transform parent = player.parent();
    const engine::Mat4 parentToWorld = parent ? parent.localToWorldMatrix() : engine::Mat4(1.0f);
    // The trial rotation stands in for the player's own here, so rotations can be tried without
    // moving the node.
    const engine::Mat4 toWorld =
        parentToWorld * engine::TRS(player.localPosition(), local, player.localScale());
    const engine::Vec2 screen = engine::Input::screenSize();
    // On a 1000 by 2000 screen the default box spans x 15 to 985 and y 250 to 1240.
    const engine::Vec2 lo = box.min * screen, hi = box.max * screen;
    for (const engine::Vec3& c : corners) {
        const engine::Vec3 sp = camera.WorldToScreenPoint(engine::Vec3(toWorld * engine::Vec4(c, 1.0f)));
        // The depth test is needed as well: a point behind the eye can still project to a position
        // inside the box.
        if (sp.z <= camera.nearClipPlane || sp.x < lo.x || sp.x > hi.x || sp.y < lo.y || sp.y > hi.y) {
            return false;
        }
    }
    return true;
}

engine::Quat LimitGunTurn(const engine::Camera& camera, engine::Transform player, const engine::Quat& wanted,
                          const std::vector<engine::Vec3>& corners, const GunScreenBox& box) {
    if (corners.empty() || GunInView(camera, player, wanted, corners, box)) {
        return wanted;
    }
    const engine::Quat rest = engine::IdentityQuat();
    if (!GunInView(camera, player, rest, corners, box)) {
        return wanted; // nothing to keep: the layout or the window leaves no room
    }
    // The share of the turn that still keeps the gun in view, to about a thousandth.
    float inside = 0.0f, outside = 1.0f;
    // `inside` is a share known to fit and `outside` one known not to. With a limit at 0.3, 0.5
    // fails, 0.25 fits, 0.375 fails, and so on. Returning `inside` means the result has passed the
    // test itself.
    for (int i = 0; i < 10; ++i) {
        const float mid = 0.5f * (inside + outside);
        if (GunInView(camera, player, engine::Slerp(rest, wanted, mid), corners, box)) {
            inside = mid;
        } else {
            outside = mid;
        }
    }
    return engine::Slerp(rest, wanted, inside);
}

// Unlike AddCorners, this stops at the first drawn mesh of a branch: if a mesh below it were
// listed too, Apply would turn that one twice.
void GunMeshFraming::Collect(engine::Transform node, engine::GameObject skip,
                             std::vector<engine::Transform>& out) const {
    if (!node.gameObject().activeSelf() || node.gameObject() == skip || node.name() == "CollectBallPoint") {
        return;
    }
    if (auto* r = node.gameObject().GetComponent<engine::MeshRenderer>(); r != nullptr && r->enabled()) {
        out.push_back(node); // its mesh children go with it
        return;
    }
    for (engine::Transform child : node.children()) {
        Collect(child, skip, out);
    }
}

void GunMeshFraming::Apply(const engine::Camera& camera, engine::Transform player, engine::GameObject skip,
                           const GunScreenBox& box) {
    // Back to rest, forgetting nodes that are gone.
    std::erase_if(rest_, [](const Rest& r) { return !r.node; });
    // This runs before the player check and covers every remembered node, so one that is now
    // inactive, or has no player to follow, also loses its correction.
    for (const Rest& r : rest_) {
        r.node.SetLocalPosition(r.position);
        r.node.SetLocalRotation(r.rotation);
    }
    if (!player) {
        return;
    }
    std::vector<engine::Transform> meshes;
    for (engine::Transform child : player.children()) {
        Collect(child, skip, meshes);
    }
    for (engine::Transform m : meshes) {
        // A rest pose is recorded only the first time a node is seen, before Apply has turned it.
        // A local pose that other code gives the node later is overwritten by the next restore.
        if (std::none_of(rest_.begin(), rest_.end(), [&](const Rest& r) { return r.node == m; })) {
            rest_.push_back({m, m.localPosition(), m.localRotation()});
        }
    }
    const engine::Quat wanted = player.localRotation();
    const engine::Quat kept = LimitGunTurn(camera, player, wanted, GunCorners(player, skip), box);
    // The turn the drawn gun gives back, in the player node's own frame, about its origin.
    const engine::Quat back = glm::inverse(wanted) * kept;
    // A quaternion and its negative are the same rotation, so w near 1 or -1 both mean no turn;
    // the meshes are already at rest then.
    if (std::abs(std::abs(back.w) - 1.0f) < 1e-7f) {
        return;
    }
    const engine::Mat4 toWorld = player.localToWorldMatrix();
    const engine::Mat4 toPlayer = glm::inverse(toWorld);
    const engine::Quat playerRotation = player.rotation();
    // Since wanted * back equals kept, each mesh lands where it would be had the player turned
    // only to `kept`. A wanted 40 degrees cut to 25 about one axis makes `back` a turn of -15.
    for (engine::Transform m : meshes) {
        const engine::Vec3 local(toPlayer * engine::Vec4(m.position(), 1.0f));
        const engine::Quat localRotation = glm::inverse(playerRotation) * m.rotation();
        m.SetPosition(engine::Vec3(toWorld * engine::Vec4(back * local, 1.0f)));
        m.SetRotation(playerRotation * back * localRotation);
    }
}

} // namespace Vantrok::GameLogic

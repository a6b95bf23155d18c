/*
 * Holds a node at a chosen screen point and depth before the main camera, partly following an aim
 * node and shrinking in narrow windows; a second component copies a target's world pose and scale.
 * Start stores the local scale and rotation, and Place works from those stored values on each
 * update, so its changes never accumulate.
 */
#include "game/player/GunMount.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(GunMount);
ENGINE_REGISTER_COMPONENT(PinTo);

namespace {
constexpr float kWide = 16.0f / 9.0f;
}

void GunMount::Start() {
    scale_ = transform().localScale();
    rotation_ = transform().localRotation();
    Place();
}

void GunMount::Update() {
    Place();
}

void GunMount::Place() {
    const engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) {
        return;
    }
    const engine::Vec2 size = engine::Input::screenSize();
    const float aspect = size.y > 0.0f ? size.x / size.y : kWide;
    const engine::Vec2 at = aspect >= 1.0f ? screen : portraitScreen;
    // Along the camera's own ray through that point (whatever its projection does in a tall
    // window), `depth` ahead of the eye.
    const engine::Transform eye = camera->transform();
    const engine::Ray ray = camera->ScreenPointToRay(at * size);
    const engine::Vec3 dir = glm::normalize(ray.direction);
    const engine::Vec3 forward = eye.TransformDirection(engine::Vec3(0.0f, 0.0f, 1.0f));
    const float along = glm::dot(dir, forward);
    // The negated test also rejects NaN; a ray nearly square to the view would throw the point far
    // away.
    if (!(along > 1e-3f)) {
        return;
    }
    // Depth counts along the view axis, so a slanted ray is lengthened: depth 1 with along 0.8
    // gives 1.25.
    const engine::Vec3 point = eye.position() + dir * (depth / along);
    // A share of the aim's turn, as the eye sees it.
    const engine::Quat turn = aim ? glm::inverse(eye.rotation()) * aim.rotation() : engine::IdentityQuat();
    transform().SetPosition(point);
    transform().SetRotation(eye.rotation() * engine::Slerp(engine::IdentityQuat(), turn, follow) * rotation_);
    // A square window gives 0.5625 of the stored scale unless minScale is larger; minScale must
    // not exceed 1, as std::clamp requires.
    transform().SetLocalScale(scale_ * std::clamp(aspect / kWide, minScale, 1.0f));
}

void PinTo::Apply() {
    const engine::Transform t = transform();
    const engine::Transform parent = t.parent();
    if (!target || !parent) {
        return;
    }
    t.SetPosition(target.position());
    t.SetRotation(target.rotation());
    // Dividing cancels the inherited scale: a target at 2 under a parent at 4 needs local 0.5.
    const engine::Vec3 ps = parent.lossyScale();
    const engine::Vec3 ts = target.lossyScale();
    t.SetLocalScale(engine::Vec3(ts.x / ps.x, ts.y / ps.y, ts.z / ps.z));
}

} // namespace Vantrok::GameLogic

/*
 * Projects a world point through the main camera, using the depth only to reject points not in
 * front.
 */
#include "engine/render/ScriptCamera.h"

#include "engine/render/Camera.h"

namespace engine {

std::optional<Vec2> MainCameraScreenPoint(const Vec3& world) {
    Camera* camera = Camera::main();
    if (camera == nullptr) {
        return std::nullopt;
    }
    const Vec3 s = camera->WorldToScreenPoint(world);
    // A depth of exactly 0 is rejected too.
    if (s.z <= 0.0f) {
        return std::nullopt; // behind the camera
    }
    return Vec2(s.x, s.y);
}

} // namespace engine

/*
 * Builds the view and projection matrices from a CameraView and uses them to turn pixels into rays
 * and world points into pixels. ScreenPointToRay inverts the product of the two matrices, and
 * WorldToScreenPoint applies them in turn. Both take the aspect from the same clamped screen size,
 * so the clamps and the narrow-screen shift affect both directions alike.
 */
#include "engine/render/CameraMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

glm::mat4 ViewMatrix(const CameraView& camera) {
    // The conjugate equals the inverse rotation only for a unit quaternion, so normalizing comes
    // first.
    const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
    return glm::translate(rotation, -camera.position);
}

glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect) {
    // At 0 or 180 degrees the tangent of the half angle would be zero or unbounded.
    float fov = glm::radians(std::clamp(camera.fieldOfView, 1e-3f, 179.0f));
    const float nearClip = std::max(camera.nearClip, 1e-4f);
    const float farClip = std::max(camera.farClip, nearClip * 1.001f);
    aspect = std::max(aspect, 1e-6f);
    const float fit = std::isfinite(camera.fitAspect) ? camera.fitAspect : 0.0f;
    float shift = 0.0f;
    // With fit 1.6, aspect 0.8 and 60 degrees, the half-angle tangent doubles from 0.577 to 1.155,
    // giving about 98 degrees.
    if (fit > 0.0f && aspect < fit) {
        // Keep the horizontal field of the fitting aspect: the vertical one opens up.
        fov = std::min(2.0f * std::atan(std::tan(0.5f * fov) * fit / aspect), glm::radians(150.0f));
        const float s =
            std::isfinite(camera.narrowShift) ? std::clamp(camera.narrowShift, -1.0f, 1.0f) : 0.0f;
        shift = s * (1.0f - aspect / fit);
    }
    glm::mat4 p = glm::perspectiveLH_NO(fov, aspect, nearClip, farClip);
    if (shift != 0.0f) {
        // An off-centre frustum: clip y moves by `shift` times w, the picture slides up.
        p = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, shift, 0.0f)) * p;
    }
    return p;
}

Ray ScreenPointToRay(const CameraView& camera, glm::vec2 pixel, glm::vec2 screenSize) {
    const glm::vec2 size = glm::max(screenSize, glm::vec2(1.0f));
    const glm::vec2 ndc = pixel / size * 2.0f - 1.0f;
    const glm::mat4 inv = glm::inverse(ProjectionMatrix(camera, size.x / size.y) * ViewMatrix(camera));
    glm::vec4 nearPoint = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inv * glm::vec4(ndc, 1.0f, 1.0f);
    // Unprojected points are homogeneous, so they need this division before they can be
    // subtracted.
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::vec3 world, glm::vec2 screenSize) {
    const glm::vec2 size = glm::max(screenSize, glm::vec2(1.0f));
    const glm::vec4 view = ViewMatrix(camera) * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(camera, size.x / size.y) * view;
    // A point in the camera's own plane has w = 0; the substitute keeps the division finite.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return {(ndc + 1.0f) * 0.5f * size, view.z};
}

} // namespace engine

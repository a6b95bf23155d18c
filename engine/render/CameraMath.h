#pragma once
// Camera matrices and screen conversions, shared by the renderer, the camera component and tests.
// Screen positions are pixels with the origin at the bottom-left of the window.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/RenderList.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; ///< unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// World to camera space; camera space keeps the world's handedness (+Z forward).
glm::mat4 ViewMatrix(const CameraView& camera);
/// Camera space to GL clip space for a viewport of the given aspect (width / height).
glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect);
/// The ray from the near plane through a screen pixel position, for a viewport of `screenSize` pixels.
Ray ScreenPointToRay(const CameraView& camera, glm::vec2 pixel, glm::vec2 screenSize);
/// Screen position in pixels (x, y) and the distance in front of the camera along its forward (z).
/// z is negative for points behind the camera.
glm::vec3 WorldToScreenPoint(const CameraView& camera, glm::vec3 world, glm::vec2 screenSize);

} // namespace engine

#pragma once
// The main camera's projection, for scripts that tap world points ("tapWorld").
#include "engine/math/Math.h"

#include <optional>

namespace engine {

/// Where the main camera sees a world point on screen (pixels, origin bottom-left); nothing
/// without a main camera, or for a point behind it.
std::optional<Vec2> MainCameraScreenPoint(const Vec3& world);

} // namespace engine

#pragma once
// Picking an object by a point on the screen, the way the inspector's click does: a UI widget
// under the point first (the topmost raycast target, as the event system sees it), else the
// nearest solid collider along the main camera's ray through the point (a ball, an enemy's
// body, the ground). Trigger volumes are looked through: the player's stands before the camera.
#include "engine/math/Math.h"
#include "engine/object/GameObject.h"

namespace engine::inspector {

/// The object at `screen` (pixels, origin bottom-left), or a null handle when nothing is there.
GameObject Pick(Vec2 screen);

} // namespace engine::inspector

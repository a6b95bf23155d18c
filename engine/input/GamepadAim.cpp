/*
 * Turns stick tilt into a reticle position in pixels and a trigger level into press and release
 * edges. The reticle is fitted to the current screen size before and after each move, so a resize
 * is handled on the next call.
 */
#include "engine/input/GamepadAim.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

Vec2 StickCurve::Velocity(Vec2 stick, float screenHeight) const {
    const float tilt = glm::length(stick);
    // Also catches a zero tilt when deadZone is 0, which would divide by zero below.
    if (!(tilt > deadZone) || deadZone >= 1.0f) {
        return Vec2(0.0f);
    }
    // With the defaults, a tilt of 0.59 gives t = 0.5, hence 0.25 * 1.1 * 720 = 198 pixels per
    // second on a 720-pixel screen.
    const float t = std::min((tilt - deadZone) / (1.0f - deadZone), 1.0f);
    return stick / tilt * (std::pow(t, exponent) * speed * screenHeight);
}

void GamepadReticle::Place(Vec2 screen) {
    if (!placed_) {
        position_ = screen * 0.5f;
        placed_ = true;
    } else if (screen_.x > 0.0f && screen_.y > 0.0f && screen != screen_) {
        position_ *= screen / screen_; // a resized window keeps the reticle over the same spot
    }
    screen_ = screen;
    position_ = glm::clamp(position_, Vec2(0.0f), glm::max(screen - Vec2(1.0f), Vec2(0.0f)));
}

bool GamepadReticle::Advance(Vec2 stick, float dt, Vec2 screen) {
    Place(screen);
    const Vec2 v = curve.Velocity(stick, screen.y);
    if (v == Vec2(0.0f) || !(dt > 0.0f)) {
        return false;
    }
    const Vec2 before = position_;
    position_ += v * dt;
    Place(screen);
    shown_ = true;
    return position_ != before;
}

Vec2 GamepadReticle::Position(Vec2 screen) {
    Place(screen);
    return position_;
}

TriggerLatch::Edge TriggerLatch::Update(float value) {
    if (!held_ && value > kPress) {
        held_ = true;
        return Edge::Pressed;
    }
    if (held_ && value < kRelease) {
        held_ = false;
        return Edge::Released;
    }
    return Edge::None;
}

} // namespace engine

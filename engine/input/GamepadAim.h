#pragma once
// A game controller's aim: the left stick moves a reticle over the screen, and the reticle is
// where the controller's presses land. Past a dead zone the tilt is rescaled to 0..1 and raised to
// a power, so a small tilt makes a fine move and a full tilt crosses the screen quickly. The right
// trigger counts as pressed past one level and released below a lower one, so a trigger resting
// half-way does not chatter. No SDL here: the window feeds the raw axes.
#include "engine/math/Math.h"

namespace engine {

struct StickCurve {
    /// Tilts shorter than this (a fraction of full tilt) do nothing.
    float deadZone = 0.18f;
    /// The power the rescaled tilt is raised to.
    float exponent = 2.0f;
    /// Screen heights per second at full tilt.
    float speed = 1.1f;

    /// The reticle's velocity in pixels per second for a stick tilt (x right, y up, each -1..1,
    /// longer tilts count as 1) on a screen `screenHeight` pixels high.
    Vec2 Velocity(Vec2 stick, float screenHeight) const;
};

class GamepadReticle {
public:
    StickCurve curve;

    /// Moves the reticle by the stick for `dt` seconds, kept on the screen (it starts in the
    /// middle). True when it moved; it shows from its first move or press on.
    bool Advance(Vec2 stick, float dt, Vec2 screen);
    /// Where the controller's presses land: the reticle, on the screen.
    Vec2 Position(Vec2 screen);
    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool shown() const { return shown_; }

private:
    void Place(Vec2 screen);
    Vec2 position_{0.0f};
    Vec2 screen_{0.0f}; // the size the position was last placed in
    bool placed_ = false;
    bool shown_ = false;
};

/// An analogue trigger as a button.
class TriggerLatch {
public:
    static constexpr float kPress = 0.5f;
    static constexpr float kRelease = 0.3f;
    enum class Edge { None, Pressed, Released };
    /// The new level (0..1); whether that pressed or released the trigger.
    Edge Update(float value);
    bool held() const { return held_; }

private:
    bool held_ = false;
};

} // namespace engine

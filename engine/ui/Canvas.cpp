/*
 * Works out how many pixels a canvas's layout unit covers, and keeps the canvas listed with the
 * current EventSystem while it is enabled. The user's factor is one value shared by all canvases.
 */
#include "engine/ui/Canvas.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Canvas);

namespace {
float g_userScale = 1.0f;
} // namespace

float Canvas::ScaleFor(Vec2 reference, Vec2 screen) {
    const float ref = std::min(reference.x, reference.y);
    const float side = std::min(screen.x, screen.y);
    // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
    if (!(ref > 0.0f) || !std::isfinite(ref) || !(side > 0.0f) || !std::isfinite(side)) {
        return 1.0f;
    }
    return side / ref * g_userScale;
}

float Canvas::ScaleFactor() const {
    return ScaleFor(referenceResolution, Input::screenSize());
}

void Canvas::SetUserScale(float factor) {
    // Infinity and NaN reset the factor to 1, while a finite 3 becomes 2.
    g_userScale = std::isfinite(factor) ? std::clamp(factor, 0.5f, 2.0f) : 1.0f;
}

float Canvas::UserScale() {
    return g_userScale;
}

void Canvas::OnEnable() {
    if (EventSystem* es = EventSystem::Current()) {
        es->RegisterCanvas(*this);
    }
}

void Canvas::OnDisable() {
    if (EventSystem* es = EventSystem::Current()) {
        es->UnregisterCanvas(*this);
    }
}

} // namespace engine::ui

/*
 * Decides whether two frame lists count as the same picture. The Same overloads compare one kind
 * of item each, SameList applies them to whole vectors, and SameView and SameFrame combine the
 * results for RedrawGate::NeedsDraw. Lists are compared in order, so the same items in another
 * order count as a change.
 */
#include "engine/render/RedrawGate.h"

#include <algorithm>

namespace engine {

namespace {

// Floats are compared exactly, with no tolerance: the smallest movement counts as a change. A NaN
// is unequal even to itself, so it leads to a redraw, not a skipped frame.
bool Same(const BallInstance& a, const BallInstance& b) {
    return a.center == b.center && a.radius == b.radius && a.color == b.color;
}
bool Same(const BlobShadow& a, const BlobShadow& b) {
    return a.groundXZ == b.groundXZ && a.radius == b.radius && a.strength == b.strength;
}
bool Same(const ParticleInstance& a, const ParticleInstance& b) {
    return a.position == b.position && a.size == b.size && a.color == b.color && a.spin == b.spin &&
           a.shape == b.shape;
}
// The texture is compared by pointer, not by pixels: equal pictures held in two objects count as
// different.
bool Same(const SurfaceMaterial& a, const SurfaceMaterial& b) {
    return a.color == b.color && a.baseMap == b.baseMap;
}
bool Same(const MeshInstance& a, const MeshInstance& b) {
    if (a.mesh != b.mesh || a.model != b.model || !Same(a.material, b.material) || a.mark != b.mark ||
        a.face.has_value() != b.face.has_value()) {
        return false;
    }
    // Both sides have a face or neither has by now, so testing `a` alone makes both dereferences
    // valid.
    return !a.face || Same(*a.face, *b.face);
}
bool Same(const UiRect& a, const UiRect& b) {
    return a.min == b.min && a.size == b.size && a.color == b.color && a.texture == b.texture && a.uv == b.uv;
}
bool Same(const UiText& a, const UiText& b) {
    return a.position == b.position && a.pixelSize == b.pixelSize && a.color == b.color && a.font == b.font &&
           a.text == b.text;
}
bool Same(const UiCommand& a, const UiCommand& b) {
    // This has to come first: std::get on `b` throws when it holds the other alternative.
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* r = std::get_if<UiRect>(&a)) {
        return Same(*r, std::get<UiRect>(b));
    }
    return Same(std::get<UiText>(a), std::get<UiText>(b));
}

template <class T>
bool SameList(const std::vector<T>& a, const std::vector<T>& b) {
    // The size test guards std::equal, which takes no end for `b` and would read past a shorter
    // one. The Same overload for an element type must be declared above this template, since
    // argument-dependent lookup does not search the unnamed namespace.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return Same(x, y); });
}

bool Same(const CameraView& a, const CameraView& b) {
    return a.position == b.position && a.rotation == b.rotation && a.fieldOfView == b.fieldOfView &&
           a.nearClip == b.nearClip && a.farClip == b.farClip;
}
bool Same(const DirectionalLight& a, const DirectionalLight& b) {
    return a.direction == b.direction && a.color == b.color && a.intensity == b.intensity &&
           a.ambient == b.ambient;
}
bool Same(const Environment& a, const Environment& b) {
    return a.horizon == b.horizon && a.fogStart == b.fogStart && a.fogEnd == b.fogEnd &&
           a.groundAmbient == b.groundAmbient && a.groundHeight == b.groundHeight &&
           a.groundPattern == b.groundPattern && a.ballSpecular == b.ballSpecular &&
           a.ballShadows == b.ballShadows && a.pathX == b.pathX && a.pathHalfWidth == b.pathHalfWidth &&
           a.pathColor == b.pathColor;
}

} // namespace

bool SameView(const RenderList& a, const RenderList& b) {
    return a.skyColor == b.skyColor && Same(a.camera, b.camera) && Same(a.light, b.light) &&
           Same(a.environment, b.environment);
}

bool SameFrame(const RenderList& a, const RenderList& b, bool sceneHeld) {
    // A held scene skips these three comparisons: a ball that sways from x = 1.0 to 1.01 then asks
    // for no redraw, while a changed particle, UI command or camera position still does.
    const bool sameScene = sceneHeld || (SameList(a.balls, b.balls) && SameList(a.shadows, b.shadows) &&
                                         SameList(a.meshes, b.meshes));
    return sameScene && SameView(a, b) && SameList(a.particles, b.particles) && SameList(a.ui, b.ui);
}

} // namespace engine

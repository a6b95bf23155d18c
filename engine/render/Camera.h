#pragma once
// The camera component: a perspective view from its node (looking along the node's +Z).
#include "engine/object/Component.h"
#include "engine/render/CameraMath.h"

namespace engine {

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f; ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.53f, 0.72f, 0.90f, 1.0f}; ///< the sky
    /// A window narrower than this aspect keeps the width of view it has at this aspect (0: off),
    /// and its picture moves up by up to narrowShift half screens (CameraView).
    float fitAspect = 0.0f;
    float narrowShift = 0.0f;

    /// The first enabled camera on an object tagged "MainCamera", else the first enabled camera;
    /// null when there is none. Cameras count in the order they were enabled.
    static Camera* main();

    /// The ray from the near plane through a screen point in pixels (origin bottom-left), for
    /// the current screen size (Input::screenSize()).
    Ray ScreenPointToRay(const Vec2& pixel) const;
    /// Screen pixels (x, y) of a world point and its distance in front of the camera (z).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    /// The camera as plain data, from its node's world pose.
    CameraView View() const;

    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine

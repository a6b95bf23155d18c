#pragma once
// Touch aiming: turns its node, every frame, towards a world point. Other components move the
// point (the pointer while it is held, the targeted enemy); the damping says how quickly the node
// follows: each frame it closes the fraction damping * dt of the remaining turn (1 or more: at once).
#include "engine/object/Component.h"

namespace engine {

class TouchAim : public Component {
    ENGINE_COMPONENT(TouchAim)
public:
    /// World point the node turns to face (its +Z towards it).
    Vec3 point{0.0f, 1.0f, 10.0f};
    /// Larger turns faster; 0 stops the node where it is.
    float damping = 100.0f;

    void Fields(FieldVisitor& v) override;

    /// One aiming step of `dt` seconds (what Update does each frame).
    void Aim(float dt);

protected:
    void Update() override;
};

} // namespace engine

#pragma once
// Pulls nearby rigid bodies towards a point: every physics step, each collider on
// m_MagneticLayers inside the sphere (centre = node position + m_Position in world axes, radius
// m_Radius) gives the rigid body on its own object a radial force of strength -m_Force with linear
// fall-off to zero at m_Radius, as a continuous mass-dependent force. Colliders whose object has no
// Rigidbody of its own are skipped; each attracted collider logs its body's object name.
#include "engine/object/Component.h"
#include "engine/physics/Physics.h"

class Magnetic : public engine::Component {
    ENGINE_COMPONENT(Magnetic)
public:
    engine::LayerMask m_MagneticLayers;
    engine::Vec3 m_Position{0.0f};
    float m_Radius = 0.0f;
    float m_Force = 0.0f;

    void Fields(engine::FieldVisitor& v) override;

protected:
    void FixedUpdate() override;

private:
    engine::Vec3 Center() const;
};

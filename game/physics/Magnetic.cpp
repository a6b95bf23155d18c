/*
 * Attracts rigid bodies to a centre by applying an explosion force with its sign reversed, from a
 * fresh sphere query each physics step.
 */
#include "game/physics/Magnetic.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

using namespace engine;

void Magnetic::Fields(FieldVisitor& v) {
    v.Field("m_MagneticLayers", m_MagneticLayers.value);
    v.Field("m_Position", m_Position);
    v.Field("m_Radius", m_Radius);
    v.Field("m_Force", m_Force);
}

// The offset is in world axes: turning or scaling the node does not move the centre.
Vec3 Magnetic::Center() const {
    return transform().position() + m_Position;
}

void Magnetic::FixedUpdate() {
    for (const Ref<Collider>& ref : Physics::OverlapSphere(Center(), m_Radius, m_MagneticLayers)) {
        Collider* collider = ref.Get();
        if (collider == nullptr) {
            continue;
        }
        // The body is looked up per collider, so an object with two colliders inside the sphere is
        // pulled twice in one step.
        Rigidbody* body = collider->gameObject().GetComponent<Rigidbody>();
        if (body == nullptr) {
            continue;
        }
        Log::Info(body->gameObject().name());
        // The minus turns the outward push inward; a negative m_Force would therefore repel.
        body->AddExplosionForce(-m_Force, Center(), m_Radius, 0.0f, ForceMode::Force);
    }
}

ENGINE_REGISTER_COMPONENT(Magnetic);

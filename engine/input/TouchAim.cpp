#include "engine/input/TouchAim.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

namespace engine {

ENGINE_REGISTER_COMPONENT(TouchAim);

void TouchAim::Fields(FieldVisitor& v) {
    v.Field("point", point);
    v.Field("damping", damping);
}

void TouchAim::Update() {
    Aim(Time::deltaTime());
}

void TouchAim::Aim(float dt) {
    Transform t = transform();
    const Vec3 d = point - t.position();
    // A point on the node itself has no direction to turn to.
    if (glm::dot(d, d) < 1e-10f) {
        return;
    }
    const Quat target = LookRotation(glm::normalize(d));
    t.SetRotation(Slerp(t.rotation(), target, Clamp01(damping * dt)));
}

} // namespace engine

#include "engine/inspector/Picking.h"

#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

namespace engine::inspector {

namespace {
constexpr float kRayHalfWidth = 0.005f; // metres: a thin box stands in for a ray
constexpr float kReach = 1000.0f;
} // namespace

GameObject Pick(Vec2 screen) {
    World* world = World::CurrentOrNull();
    if (world == nullptr) {
        return {};
    }
    if (const ui::EventSystem* events = world->GetSystem<ui::EventSystem>()) {
        if (GameObject widget = events->Raycast(screen)) {
            return widget;
        }
    }
    const Camera* camera = Camera::main();
    if (camera == nullptr) {
        return {};
    }
    // Balls move with their animated joints between physics steps; a full sync puts every
    // collider where it is drawn now.
    if (PhysicsSystem* physics = world->GetSystem<PhysicsSystem>()) {
        physics->Sync(true);
    }
    const Ray ray = camera->ScreenPointToRay(screen);
    for (const RaycastHit& hit : Physics::BoxCastAll(ray.origin, Vec3(kRayHalfWidth), IdentityQuat(),
                                                     ray.direction, kReach, 0xFFFFFFFFu)) {
        const Collider* collider = hit.collider.Get();
        if (collider != nullptr && !collider->isTrigger && hit.gameObject) {
            return hit.gameObject;
        }
    }
    return {};
}

} // namespace engine::inspector

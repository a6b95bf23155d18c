#pragma once
// Physics on scene objects: collider and rigid body components, layer masks and queries.
//
// - A collider (SphereCollider, BoxCollider) takes part while it is enabled and its object is
//   active. It uses its object's layer and tag. Colliders move with their nodes: the pose of every
//   node that carries one is pushed into the physics world before each step.
// - A Rigidbody makes the colliders on its own object one simulated body; after each step the
//   body's pose is written back to the object's node. A kinematic Rigidbody follows its node.
//   Colliders on other objects (children included) are not part of it.
// - Trigger entry: when two colliders, one of them a trigger, start to overlap during a step,
//   OnTriggerEnter(other) runs on the enabled components of both objects, after the step, one
//   call per component per pair per entry, pairs in the colliders' creation order.
// - Adding, removing, enabling and disabling colliders and bodies is allowed at any time,
//   trigger callbacks included (the world is never inside a Bullet step during a callback).
// - Queries see colliders where the last step (or their creation) put them; triggers count.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/RuntimeOnly.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

/// A set of layers, one bit per layer.
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator uint32_t() const { return static_cast<uint32_t>(value); }

    /// Layer number of a name in the project's layer table, or -1.
    static int NameToLayer(std::string_view name);
    /// Name of a layer, "" when it has none.
    static std::string_view LayerToName(int layer);
    /// Mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);

    /// The project's layer table ("Config/PhysicsLayers", or the built-in one when that cannot be
    /// read; the problem is logged once).
    static const PhysicsLayers& Table();
    /// Replaces the table for worlds created from now on (tools and tests).
    static void SetTable(const PhysicsLayers& layers);
};

/// Base of the collider components.
class Collider : public Component {
public:
    // The fields are read when the collider is placed and afterwards only when told of a change:
    // a file read or an inspector edit tells (OnFieldsWritten); code writes through the setters,
    // or writes the fields and calls FieldsChanged().
    Vec3 center{0.0f}; ///< in the object's local space
    bool isTrigger = false;

    void SetCenter(const Vec3& c) {
        center = c;
        FieldsChanged();
    }
    void SetTrigger(bool trigger) {
        isTrigger = trigger;
        FieldsChanged();
    }
    /// The collider's fields were written: the physics takes them at its next step.
    void FieldsChanged();

    /// The Rigidbody on this collider's own object, or null.
    Rigidbody* attachedRigidbody() const;
    const std::string& tag() const { return gameObject().tag(); }
    bool CompareTag(std::string_view t) const { return gameObject().CompareTag(t); }

    void Fields(FieldVisitor& v) override;
    void OnFieldsWritten() override { FieldsChanged(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    RuntimeOnly<int, -1> physicsSlot_; // entry in the physics system, -1 while not taking part (a copy too)
};

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f; ///< scaled by the largest axis of the object's world scale
    void SetRadius(float r) {
        radius = r;
        FieldsChanged();
    }
    void Fields(FieldVisitor& v) override;
};

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vec3 size{1.0f}; ///< full size in the object's local space
    void SetSize(const Vec3& s) {
        size = s;
        FieldsChanged();
    }
    void Fields(FieldVisitor& v) override;
};

enum class CollisionDetectionMode {
    Discrete = 0,
    Continuous = 1,
    ContinuousDynamic = 2,
    ContinuousAhead = 3
};

class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    /// See ForceMode; a force added before the body's first step is applied at that step.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Radial force from `explosionPosition` to the body's centre of mass, falling off linearly to
    /// nothing at `explosionRadius`; see PhysicsWorld::AddExplosionForce.
    void AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    /// False while the body is at rest (or has no collider yet).
    bool IsAwake() const;

    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// One hit of a cast.
struct RaycastHit {
    Ref<Collider> collider;
    GameObject gameObject;
    Transform transform;
    Vec3 point{0.0f};
    float distance = 0.0f;
};

class Physics {
public:
    /// Every collider on `layerMask` the box meets when swept from `center` along `direction`
    /// within `maxDistance`, nearest first (colliders overlapping the start at distance 0).
    static std::vector<RaycastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents,
                                              const Quat& orientation, const Vec3& direction,
                                              float maxDistance, uint32_t layerMask);
    /// Every collider on `layerMask` that overlaps the sphere, in creation order.
    static std::vector<Ref<Collider>> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask);
    /// The current World's physics world (null when there is no World).
    static PhysicsWorld* GetWorld();
};

} // namespace engine

#pragma once
// The physics world: Bullet behind handles. It knows nothing of scene objects; the collider and
// rigid body components (Physics.h) drive it.
//
// A *body* is one Bullet collision object with a layer; a *shape* is one sphere or box on a body,
// at a pose relative to it. A body with one shape at its origin uses that shape directly; a body
// with more shapes uses a compound, and a hit on a compound names the child shape. Grouping many
// shapes that never collide with each other (the balls under one joint) into one body keeps the
// broadphase from even finding those pairs, which is where most of a step goes otherwise.
//
// Body kinds: Kinematic bodies never move by themselves and are posed by their owner (a pose set
// costs one AABB update, done lazily before the next step or query). Dynamic bodies are Bullet
// rigid bodies; their owner reads their pose back after each step.
//
// Each Step() advances FixedDelta() seconds. Trigger entries found during the step (pairs where
// one shape is on a trigger body and the pair was not overlapping after the previous step) are
// kept in TriggerEntries() until the next step, ordered by the shapes' creation order.
//
// A handle of a destroyed body or shape is stale: calls with it do nothing and return defaults.
// The world is not reentrant: do not call it from inside Step() (it makes no callbacks).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Handle.h"
#include "engine/physics/PhysicsLayers.h"

namespace engine {

/// Handle of a body.
using BodyId = Handle<struct PhysicsBodyTag>;

/// Handle of a shape on a body.
using ShapeId = Handle<struct PhysicsShapeTag>;

/// How AddForce and AddExplosionForce change a dynamic body's velocity.
enum class ForceMode {
    Force,         ///< a force in newtons over the next step: dv = F * dt / mass
    Acceleration,  ///< over the next step, ignoring mass: dv = F * dt
    Impulse,       ///< at once: dv = F / mass
    VelocityChange ///< at once, ignoring mass: dv = F
};

enum class BodyKind { Kinematic, Dynamic };

struct BodySettings {
    BodyKind kind = BodyKind::Kinematic;
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
    int layer = 0;           ///< 0..31
    bool isTrigger = false;  ///< overlaps are reported, nothing is pushed
    float mass = 1.0f;       ///< dynamic only, kilograms (> 0)
    bool useGravity = true;  ///< dynamic only
    bool continuous = false; ///< dynamic only: swept collision so a fast body does not tunnel
    /// The body will gain more shapes: use a compound from its first shape on, so that growing
    /// never takes it out of the Bullet world and back.
    bool compound = false;
    /// A compound keeps a tree over its shapes. Without one (about 112 B less a shape) pairs and
    /// queries look at every shape, which suits a few tens of spheres that never move against
    /// each other, tested in closed form; fixed for the body's life.
    bool shapeTree = true;
    uint64_t user = 0; ///< owner's data, returned unchanged
};

enum class ShapeKind { Sphere, Box };

struct ShapeSettings {
    ShapeKind kind = ShapeKind::Sphere;
    float radius = 0.5f;      ///< sphere, metres
    Vec3 halfExtents{0.5f};   ///< box: half the size of the box, metres
    Vec3 localPosition{0.0f}; ///< relative to the body
    Quat localRotation = IdentityQuat();
    uint64_t user = 0; ///< owner's data, returned unchanged
};

struct BodyPose {
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
};

/// One hit of a cast.
struct CastHit {
    ShapeId shape;
    BodyId body;
    Vec3 point{0.0f};      ///< world point of contact
    float distance = 0.0f; ///< along the cast direction, metres from the start
};

/// A trigger entry: `first` was created before `second`.
struct TriggerPair {
    ShapeId first;
    ShapeId second;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsLayers& layers = PhysicsLayers::Default());
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static constexpr float kDefaultFixedDelta = 0.02f;
    float FixedDelta() const { return m_fixedDelta; }
    void SetFixedDelta(float seconds);
    Vec3 Gravity() const;
    void SetGravity(const Vec3& g);

    /// Replaces the collision matrix; bodies already present follow it from the next step.
    void SetLayers(const PhysicsLayers& layers);
    const PhysicsLayers& Layers() const;

    // --- bodies ---
    BodyId CreateBody(const BodySettings& settings);
    /// Destroys the body and its shapes.
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;
    uint64_t BodyUser(BodyId body) const;

    void SetPose(BodyId body, const Vec3& position, const Quat& rotation);
    BodyPose GetPose(BodyId body) const;
    void SetLayer(BodyId body, int layer);
    int GetLayer(BodyId body) const;
    void SetTrigger(BodyId body, bool isTrigger);
    /// Turns the body into a dynamic or kinematic one, keeping its shapes and pose.
    void SetKind(BodyId body, BodyKind kind);
    BodyKind GetKind(BodyId body) const;
    void SetMass(BodyId body, float mass);
    float GetMass(BodyId body) const;
    void SetUseGravity(BodyId body, bool useGravity);
    void SetContinuous(BodyId body, bool continuous);
    Vec3 GetVelocity(BodyId body) const;
    void SetVelocity(BodyId body, const Vec3& velocity);
    Vec3 GetAngularVelocity(BodyId body) const;
    /// False for kinematic bodies and for dynamic ones that have come to rest (their pose does
    /// not change until something wakes them).
    bool IsAwake(BodyId body) const;
    /// IsAwake, and when awake the pose in `pose` (one lookup for the write-back of many bodies).
    bool AwakePose(BodyId body, BodyPose& pose) const;

    /// Dynamic bodies only; see ForceMode.
    void AddForce(BodyId body, const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Radial force along the line from `center` to the body's centre of mass, with magnitude
    /// `force` * (1 - d / radius) for d < radius and nothing at or beyond the radius (radius <= 0:
    /// full force at any distance). Positive pushes away. `upwardsModifier` lowers the apparent
    /// centre by that many metres (0 = no upward bias).
    void AddExplosionForce(BodyId body, float force, const Vec3& center, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // --- shapes ---
    ShapeId AddShape(BodyId body, const ShapeSettings& settings);
    void RemoveShape(ShapeId shape);
    bool IsValid(ShapeId shape) const;
    BodyId BodyOf(ShapeId shape) const;
    uint64_t ShapeUser(ShapeId shape) const;
    void SetShapeLocalPose(ShapeId shape, const Vec3& position, const Quat& rotation);
    void SetSphereRadius(ShapeId shape, float radius);
    void SetBoxHalfExtents(ShapeId shape, const Vec3& halfExtents);

    // --- simulation ---
    /// Advances one fixed step and collects trigger entries.
    void Step();
    const std::vector<TriggerPair>& TriggerEntries() const { return m_triggerEntries; }

    // --- queries (triggers count) ---
    /// Every shape on `layerMask` that a box swept from `center` along `direction` (normalised
    /// here) touches within `maxDistance`, nearest first, each shape once.
    std::vector<CastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                    const Vec3& direction, float maxDistance, uint32_t layerMask);
    /// Every shape on `layerMask` that overlaps the sphere, in creation order.
    std::vector<ShapeId> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask);

    size_t BodyCount() const;
    size_t ShapeCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    float m_fixedDelta = kDefaultFixedDelta;
    std::vector<TriggerPair> m_triggerEntries;
};

} // namespace engine

#pragma once
// The World's physics: owns the PhysicsWorld and keeps it in step with the collider and rigid
// body components. Each physics step of the frame loop it
//   1. follows every body's node pose, and re-places the colliders told of a change: new ones,
//      those whose fields were written (Collider::FieldsChanged) and those whose node moved
//      within its parent, changed parent or layer (the World logs watched nodes), or whose object
//      gained or lost its Rigidbody; a body's scale changing re-checks them all;
//   2. steps the physics world once;
//   3. writes the poses of moving dynamic bodies back to their nodes;
//   4. sends trigger entries (OnTriggerEnter on the components of both objects).
//
// How colliders become bodies (the broadphase never has to pair balls of one joint):
//   - colliders on an object with a Rigidbody: one body for that object;
//   - trigger colliders, and solid colliders of root objects: a body of their own;
//   - other solid colliders: one kinematic body per (parent node, layer), whose shapes are the
//     colliders of the parent's children on that layer. Moving the parent moves one body. Its
//     compound has no tree over its shapes (the balls are tested one by one in closed form).
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/object/Ids.h"
#include "engine/object/WorldSystem.h"
#include "engine/object/detail/SlotPool.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

struct ObjectData;
class World;

class PhysicsSystem : public WorldSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    PhysicsWorld& world() { return *world_; }

    void OnPhysicsStep(float step) override;

    /// Brings the physics world up to date with the components without stepping it. Every body
    /// follows its node; `full` also re-places every collider told of a change (each step does),
    /// otherwise only colliders added since the last sync are placed.
    void Sync(bool full = true);

    // Called by the components.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Changed(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void AddForce(Rigidbody& rb, const Vec3& force, ForceMode mode);
    void AddExplosionForce(Rigidbody& rb, float force, const Vec3& center, float radius, float upwards,
                           ForceMode mode);
    BodyId BodyOf(const Rigidbody& rb) const;

    /// The collider a physics shape belongs to, or null.
    Collider* ColliderOf(ShapeId shape) const;

private:
    enum class BodyRole : uint8_t { Group, Own, Rigid };
    struct Key {
        ObjectId anchor;
        int layer = 0;
        BodyRole role = BodyRole::Own;
        bool trigger = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct Body {
        Key key;
        BodyId id;
        int shapes = 0;
        Vec3 position{0.0f};
        Quat rotation = IdentityQuat();
        Vec3 scale{1.0f};      // anchor's world scale
        bool rescaled = false; // since the last full sync: its colliders are placed again
        int firstEntry = -1;   // its colliders' entries, linked through them
        // A root anchor's own placement when its pose was last read: while it holds the same
        // placement, its pose and scale are the same, and reading them again is skipped (the
        // loose balls, which only the physics moves).
        bool placementKnown = false;
        Vec3 knownPosition{0.0f};
        Quat knownRotation = IdentityQuat();
        Vec3 knownScale{1.0f};
        // Rigid bodies: the settings last given to the physics world.
        ComponentId rigidbody;
        uint32_t rigidVersion = 0; // rigidVersion_ when `rigidbody` was last looked up
        float mass = 1.0f;
        bool useGravity = true;
        bool kinematic = false;
        bool continuous = false;
    };
    struct Entry {
        ComponentId collider;
        ObjectId object;
        ShapeId shape;
        int body = -1; // slot in bodies_
        // What the body was chosen by; the shape's pose and size are pushed as they are.
        ObjectId parent;
        uint32_t rigidVersion = 0; // compared for equality only (a wrap takes 2^32 Rigidbody changes)
        int layer = 0;
        bool trigger = false;
        bool sphere = true;
        bool queued = false;                  // in changed_
        int prevInBody = -1, nextInBody = -1; // the other entries of its body
    };
    struct PendingForce {
        ObjectId object;
        bool radial = false;
        Vec3 force{0.0f}; // or (explosion force, radius, upwards)
        Vec3 center{0.0f};
        ForceMode mode = ForceMode::Force;
    };

    Key KeyFor(const Entry& e, const ObjectData& d) const;
    int AcquireBody(const Key& key);
    void ReleaseBody(int index);
    /// True when the anchor's scale changed.
    bool UpdateBodyPose(Body& b, bool force);
    void Queue(int entry);
    void QueueCollidersOf(ObjectId object);
    void QueueWatchedChanges(World& w);
    void SyncRigidSettings(Body& b);
    void SyncEntry(int slot, Entry& e, Collider& c);
    void DetachEntry(Entry& e);
    void ApplyPending(const Body& b);
    void WriteBack();
    void SendTriggers();

    std::unique_ptr<PhysicsWorld> world_;
    struct EntryTag {};
    struct BodyTag {};
    // The system's own slot numbers (a collider keeps its entry's) are never stale, so both pools
    // are used by index.
    detail::SlotPool<Entry, EntryTag, detail::SlotGenerations, std::deque>
        entries_;                 // in blocks: entries never move
    std::vector<int> newEntries_; // added since the last sync
    std::vector<int> changed_;    // told of a change since the last full sync
    bool checkAll_ = false;       // a body's scale changed: its colliders are re-placed
    std::vector<int> rescaled_;   // bodies whose scale changed since the last full sync
    std::vector<int> unplaced_;   // entries left without a body (their object was not found)
    std::vector<int> gathered_;
    detail::SlotPool<Body, BodyTag> bodies_;
    std::unordered_map<Key, int, KeyHash> bodyByKey_;
    std::unordered_map<ObjectId, ComponentId> rigidbodies_; // object -> its registered Rigidbody
    uint32_t rigidVersion_ = 1;
    std::vector<PendingForce> pending_;
    std::vector<int> rigidBodies_; // indices of Rigid bodies (write-back list)
};

} // namespace engine

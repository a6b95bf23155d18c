#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/object/World.h"
#include "engine/object/detail/WorldRecords.h"

namespace engine {

namespace {

World* CurrentWorld() {
    return World::CurrentOrNull();
}

uint64_t Pack(ComponentId id) {
    return (uint64_t(id.generation) << 32) | id.index;
}
ComponentId Unpack(uint64_t v) {
    return ComponentId{uint32_t(v & 0xFFFFFFFFu), uint32_t(v >> 32)};
}

// Every id the system keeps for a collider (or rigid body) was taken from a Collider (Rigidbody),
// and a component id never names another component (generations), so no dynamic_cast is needed.
Collider* ResolveCollider(ComponentId id) {
    World* w = CurrentWorld();
    return w ? static_cast<Collider*>(w->ResolveComponent(id)) : nullptr;
}

// Poses read back from nodes are compared with a tolerance: a pose the physics wrote into a node
// comes back with rounding, and must not count as the game moving the node.
bool SamePose(const Vec3& p0, const Quat& q0, const Vec3& p1, const Quat& q1) {
    Vec3 d = p0 - p1;
    if (glm::dot(d, d) > 1e-12f) {
        return false;
    }
    return std::fabs(glm::dot(q0, q1)) > 1.0f - 1e-7f;
}

float MaxAbs(const Vec3& v) {
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

Vec3 ColumnLengths(const Mat4& m) {
    return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

// A level's start queues thousands of colliders at once: the emptied list gives its room back
// rather than keeping it for the next one.
void ReleaseRoom(std::vector<int>& emptied) {
    if (emptied.capacity() > 1024) {
        emptied.shrink_to_fit();
    }
}

} // namespace

size_t PhysicsSystem::KeyHash::operator()(const Key& k) const noexcept {
    uint64_t h = (uint64_t(k.anchor.generation) << 32) | k.anchor.index;
    h ^= (uint64_t(k.layer) << 3 | uint64_t(k.role) << 1 | uint64_t(k.trigger)) * 0x9E3779B97F4A7C15ull;
    return std::hash<uint64_t>()(h);
}

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<PhysicsWorld>(LayerMask::Table())) {}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem::Key PhysicsSystem::KeyFor(const Entry& e, const ObjectData& d) const {
    if (!e.trigger && rigidbodies_.count(e.object) != 0) {
        return Key{e.object, d.layer, BodyRole::Rigid, false};
    }
    if (!e.trigger && !d.node.parent.IsNull()) {
        return Key{d.node.parent, d.layer, BodyRole::Group, false};
    }
    return Key{e.object, d.layer, BodyRole::Own, e.trigger};
}

int PhysicsSystem::AcquireBody(const Key& key) {
    auto it = bodyByKey_.find(key);
    if (it != bodyByKey_.end()) {
        return it->second;
    }
    const int index = static_cast<int>(bodies_.Allocate().index);
    Body& b = bodies_.At(index);
    b.key = key;
    BodySettings s;
    s.layer = key.layer;
    s.isTrigger = key.trigger;
    s.compound = key.role == BodyRole::Group;  // the colliders of a parent's children arrive one by one
    s.shapeTree = key.role != BodyRole::Group; // a joint's balls: tested one by one in closed form
    if (key.role == BodyRole::Rigid) {
        auto rit = rigidbodies_.find(key.anchor);
        b.rigidbody = rit != rigidbodies_.end() ? rit->second : ComponentId{};
        World* w = CurrentWorld();
        if (auto* rb = w ? static_cast<Rigidbody*>(w->ResolveComponent(b.rigidbody)) : nullptr) {
            b.mass = rb->mass;
            b.useGravity = rb->useGravity;
            b.kinematic = rb->isKinematic;
            b.continuous = rb->collisionDetectionMode != CollisionDetectionMode::Discrete;
        }
        s.kind = b.kinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
        s.mass = b.mass > 0.0f ? b.mass : 1.0f;
        s.useGravity = b.useGravity;
        s.continuous = b.continuous;
        rigidBodies_.push_back(index);
    }
    b.id = world_->CreateBody(s);
    bodyByKey_[key] = index;
    UpdateBodyPose(b, true);
    return index;
}

void PhysicsSystem::ReleaseBody(int index) {
    Body& b = bodies_.At(index);
    world_->DestroyBody(b.id);
    bodyByKey_.erase(b.key);
    if (b.key.role == BodyRole::Rigid) {
        std::erase(rigidBodies_, index);
    }
    bodies_.Free(bodies_.IdAt(index));
}

bool PhysicsSystem::UpdateBodyPose(Body& b, bool force) {
    World* w = CurrentWorld();
    const ObjectData* d = w ? detail::WorldRecords::Get(*w, b.key.anchor) : nullptr;
    if (d == nullptr) {
        b.placementKnown = false;
        return false;
    }
    const NodeData& n = d->node;
    const bool root = detail::WorldRecords::Get(*w, n.parent) == nullptr;
    if (!force && root && b.placementKnown && n.localPosition == b.knownPosition &&
        n.localRotation == b.knownRotation && n.localScale == b.knownScale) {
        return false;
    }
    b.placementKnown = root;
    b.knownPosition = n.localPosition;
    b.knownRotation = n.localRotation;
    b.knownScale = n.localScale;
    w->UpdateWorldCache(*d);
    Vec3 pos(d->node.world[3]);
    const Quat rot = w->WorldRotation(*d);
    // Rotating a node leaves rounding in its matrix's column lengths; only a real change of scale
    // may reshape the colliders.
    Vec3 scale = ColumnLengths(d->node.world);
    bool rescaled = false;
    if (glm::any(glm::greaterThan(glm::abs(scale - b.scale), Vec3(1e-5f * std::max(1.0f, MaxAbs(scale)))))) {
        b.scale = scale;
        rescaled = true;
    }
    if (force || !SamePose(pos, rot, b.position, b.rotation)) {
        b.position = pos;
        b.rotation = rot;
        world_->SetPose(b.id, pos, rot);
    }
    return rescaled;
}

void PhysicsSystem::SyncRigidSettings(Body& b) {
    // The object's Rigidbody may have been replaced by another one since the body was made (each
    // registration or removal of one changes rigidVersion_).
    if (b.rigidVersion != rigidVersion_) {
        auto rit = rigidbodies_.find(b.key.anchor);
        if (rit != rigidbodies_.end()) {
            b.rigidbody = rit->second;
        }
        b.rigidVersion = rigidVersion_;
    }
    World* w = CurrentWorld();
    auto* rb = w ? static_cast<Rigidbody*>(w->ResolveComponent(b.rigidbody)) : nullptr;
    if (rb == nullptr) {
        return;
    }
    if (rb->mass != b.mass && rb->mass > 0.0f) {
        b.mass = rb->mass;
        world_->SetMass(b.id, b.mass);
    }
    if (rb->useGravity != b.useGravity) {
        b.useGravity = rb->useGravity;
        world_->SetUseGravity(b.id, b.useGravity);
    }
    bool continuous = rb->collisionDetectionMode != CollisionDetectionMode::Discrete;
    if (continuous != b.continuous) {
        b.continuous = continuous;
        world_->SetContinuous(b.id, continuous);
    }
    if (rb->isKinematic != b.kinematic) {
        b.kinematic = rb->isKinematic;
        world_->SetKind(b.id, b.kinematic ? BodyKind::Kinematic : BodyKind::Dynamic);
    }
}

void PhysicsSystem::DetachEntry(Entry& e) {
    if (!e.shape.IsNull()) {
        world_->RemoveShape(e.shape);
        e.shape = {};
    }
    if (e.body >= 0) {
        int index = e.body;
        e.body = -1;
        if (e.prevInBody >= 0) {
            entries_.At(e.prevInBody).nextInBody = e.nextInBody;
        } else {
            bodies_.At(index).firstEntry = e.nextInBody;
        }
        if (e.nextInBody >= 0) {
            entries_.At(e.nextInBody).prevInBody = e.prevInBody;
        }
        e.prevInBody = e.nextInBody = -1;
        if (--bodies_.At(index).shapes == 0) {
            ReleaseBody(index);
        }
    }
}

void PhysicsSystem::SyncEntry(int slot, Entry& e, Collider& c) {
    World* w = CurrentWorld();
    const ObjectData* d = w ? detail::WorldRecords::Get(*w, e.object) : nullptr;
    if (d == nullptr) {
        if (e.body < 0) {
            unplaced_.push_back(slot);
        }
        return;
    }
    if (e.body < 0 || c.isTrigger != e.trigger || d->node.parent != e.parent || d->layer != e.layer ||
        e.rigidVersion != rigidVersion_) {
        e.trigger = c.isTrigger;
        e.parent = d->node.parent;
        e.layer = d->layer;
        e.rigidVersion = rigidVersion_;
        Key key = KeyFor(e, *d);
        if (e.body < 0 || !(bodies_.At(e.body).key == key)) {
            DetachEntry(e);
            int index = AcquireBody(key);
            Body& joined = bodies_.At(index);
            ++joined.shapes;
            e.body = index;
            e.nextInBody = joined.firstEntry;
            if (joined.firstEntry >= 0) {
                entries_.At(joined.firstEntry).prevInBody = slot;
            }
            joined.firstEntry = slot;
        }
    }
    const Body& b = bodies_.At(e.body);
    Vec3 size = e.sphere ? Vec3(static_cast<SphereCollider&>(c).radius, 0.0f, 0.0f)
                         : static_cast<BoxCollider&>(c).size;
    Vec3 localPos, scale;
    Quat localRot = IdentityQuat();
    // Only colliders told of a change come here, and the physics world ignores a pose or size it
    // has already: the values are pushed as they are.
    if (b.key.role == BodyRole::Group) {
        const NodeData& n = d->node;
        // The body sits at the parent's world position and rotation without its scale.
        localPos = b.scale * (n.localPosition + n.localRotation * (n.localScale * c.center));
        localRot = n.localRotation;
        scale = b.scale * n.localScale;
    } else {
        localPos = b.scale * c.center;
        scale = b.scale;
    }
    if (e.shape.IsNull()) {
        ShapeSettings s;
        s.kind = e.sphere ? ShapeKind::Sphere : ShapeKind::Box;
        s.radius = size.x * MaxAbs(scale);
        s.halfExtents = 0.5f * glm::abs(size * scale);
        s.localPosition = localPos;
        s.localRotation = localRot;
        s.user = Pack(e.collider);
        e.shape = world_->AddShape(b.id, s);
        return;
    }
    world_->SetShapeLocalPose(e.shape, localPos, localRot);
    if (e.sphere) {
        world_->SetSphereRadius(e.shape, size.x * MaxAbs(scale));
    } else {
        world_->SetBoxHalfExtents(e.shape, 0.5f * glm::abs(size * scale));
    }
}

void PhysicsSystem::ApplyPending(const Body& b) {
    for (size_t i = 0; i < pending_.size();) {
        const PendingForce& p = pending_[i];
        if (p.object == b.key.anchor) {
            if (p.radial) {
                world_->AddExplosionForce(b.id, p.force.x, p.center, p.force.y, p.force.z, p.mode);
            } else {
                world_->AddForce(b.id, p.force, p.mode);
            }
            pending_.erase(pending_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void PhysicsSystem::Queue(int entry) {
    Entry& e = entries_.At(entry);
    if (!e.queued) {
        e.queued = true;
        changed_.push_back(entry);
    }
}

void PhysicsSystem::QueueWatchedChanges(World& w) {
    for (ObjectId id : w.WatchedChanges()) {
        QueueCollidersOf(id);
    }
    w.ForgetWatchedChanges();
}

void PhysicsSystem::Sync(bool full) {
    bodies_.ForEach([&](auto id, Body& b) {
        const int index = static_cast<int>(id.index);
        if (UpdateBodyPose(b, false)) {
            if (!b.rescaled) {
                b.rescaled = true; // the shapes on it take the new scale
                rescaled_.push_back(index);
            }
            checkAll_ = true;
        }
        if (b.key.role == BodyRole::Rigid) {
            SyncRigidSettings(b);
        }
    });
    auto syncOne = [&](int i) {
        Entry* found = entries_.LiveAt(i);
        if (found == nullptr) {
            return;
        }
        Entry& e = *found;
        Collider* c = ResolveCollider(e.collider);
        if (c == nullptr) {
            DetachEntry(e);
            entries_.Free(entries_.IdAt(i));
            return;
        }
        SyncEntry(i, e, *c);
    };
    if (full) {
        if (World* w = CurrentWorld()) {
            QueueWatchedChanges(*w);
        }
        if (checkAll_) {
            // Besides the new, the queued and the unplaced colliders only those on a rescaled
            // body can change; they are all placed in the order of their slots. (Balls flying to
            // the gun shrink every frame, among thousands of colliders that stay as they are.)
            gathered_.clear();
            gathered_.insert(gathered_.end(), newEntries_.begin(), newEntries_.end());
            gathered_.insert(gathered_.end(), changed_.begin(), changed_.end());
            gathered_.insert(gathered_.end(), unplaced_.begin(), unplaced_.end());
            unplaced_.clear();
            for (int index : rescaled_) {
                if (const Body* b = bodies_.LiveAt(static_cast<uint32_t>(index));
                    b != nullptr && b->rescaled) {
                    for (int i = b->firstEntry; i >= 0; i = entries_.At(i).nextInBody) {
                        gathered_.push_back(i);
                    }
                }
            }
            std::sort(gathered_.begin(), gathered_.end());
            gathered_.erase(std::unique(gathered_.begin(), gathered_.end()), gathered_.end());
            for (int i : gathered_) {
                const Entry* e = entries_.LiveAt(static_cast<uint32_t>(i));
                if (e != nullptr && (e->queued || e->body < 0 || bodies_.At(e->body).rescaled)) {
                    syncOne(i);
                }
            }
            for (int index : rescaled_) {
                bodies_.At(index).rescaled = false;
            }
            rescaled_.clear();
            ReleaseRoom(gathered_);
        } else {
            for (int i : newEntries_) {
                syncOne(i);
            }
            for (size_t k = 0; k < changed_.size(); ++k) {
                syncOne(changed_[k]);
            }
        }
        for (int i : changed_) {
            entries_.At(i).queued = false;
        }
        changed_.clear();
        ReleaseRoom(changed_);
        checkAll_ = false;
    } else {
        for (int i : newEntries_) {
            syncOne(i);
        }
    }
    newEntries_.clear();
    ReleaseRoom(newEntries_);
    if (!pending_.empty()) {
        for (int index : rigidBodies_) {
            ApplyPending(bodies_.At(index));
        }
    }
}

void PhysicsSystem::WriteBack() {
    World* w = CurrentWorld();
    if (w == nullptr) {
        return;
    }
    // The poses written here are the bodies' own: they change no collider, so they stay out of
    // the log of watched changes. Each body's entry goes again as soon as it is written, while its
    // node is still in the cache (a pass over them all at the end met every node a second time,
    // long evicted in a big level).
    const size_t logged = w->WatchedChanges().size();
    for (int index : rigidBodies_) {
        Body& b = bodies_.At(index);
        BodyPose pose;
        if (b.kinematic || !world_->AwakePose(b.id, pose)) {
            continue;
        }
        ObjectData* d = detail::WorldRecords::Get(*w, b.key.anchor);
        if (d == nullptr) {
            continue;
        }
        if (detail::WorldRecords::Get(*w, d->node.parent) == nullptr) {
            // A root node: what Transform::SetPosition and SetRotation do, with one lookup.
            NodeData& n = d->node;
            n.localPosition = pose.position;
            n.localRotation = glm::normalize(pose.rotation);
            w->MarkDirty(b.key.anchor);
            // The next read of this node would find the pose given here (the normalised rotation
            // within SamePose's tolerance) and the scale unchanged: it may be skipped.
            b.placementKnown = b.placementKnown && n.localScale == b.knownScale &&
                               SamePose(n.localPosition, n.localRotation, pose.position, pose.rotation);
            b.knownPosition = n.localPosition;
            b.knownRotation = n.localRotation;
        } else {
            Transform t(b.key.anchor);
            t.SetPosition(pose.position);
            t.SetRotation(pose.rotation);
            b.placementKnown = false;
        }
        b.position = pose.position;
        b.rotation = pose.rotation;
        w->ForgetWatchedChanges(logged);
    }
}

void PhysicsSystem::SendTriggers() {
    if (world_->TriggerEntries().empty()) {
        return;
    }
    World* w = CurrentWorld();
    // Callbacks may add or remove colliders: work from copies and re-resolve every handle.
    std::vector<std::pair<ComponentId, ComponentId>> pairs;
    for (const TriggerPair& p : world_->TriggerEntries()) {
        pairs.push_back({Unpack(world_->ShapeUser(p.first)), Unpack(world_->ShapeUser(p.second))});
    }
    std::vector<ComponentId> targets;
    auto deliver = [&](ComponentId self, ComponentId other) {
        Collider* s = ResolveCollider(self);
        if (s == nullptr || s->physicsSlot_ < 0) {
            return;
        }
        targets.clear();
        for (Component* c : s->gameObject().AllComponents()) {
            targets.push_back(c->id());
        }
        for (ComponentId id : targets) {
            Collider* o = ResolveCollider(other);
            if (o == nullptr || o->physicsSlot_ < 0) {
                return;
            }
            Component* c = w->ResolveComponent(id);
            if (c == nullptr || ComponentAccess::Destroyed(*c) || !c->isActiveAndEnabled()) {
                continue;
            }
            ComponentAccess::TriggerEnter(*c, *o);
        }
    };
    for (const auto& [a, b] : pairs) {
        deliver(a, b);
        deliver(b, a);
    }
}

void PhysicsSystem::OnPhysicsStep(float step) {
    world_->SetFixedDelta(step);
    Sync(true);
    world_->Step();
    WriteBack();
    SendTriggers();
}

void PhysicsSystem::Add(Collider& c) {
    if (c.physicsSlot_ >= 0) {
        return;
    }
    const int slot = static_cast<int>(entries_.Allocate().index);
    Entry& e = entries_.At(slot);
    e.collider = c.id();
    e.object = c.gameObject().id();
    e.sphere = dynamic_cast<SphereCollider*>(&c) != nullptr;
    c.physicsSlot_ = slot;
    if (World* w = CurrentWorld()) {
        if (ObjectData* d = detail::WorldRecords::Get(*w, e.object)) {
            d->node.watched = true;
        }
    }
    newEntries_.push_back(slot);
    // The shape is made at the next Sync (before the next step or query): a ball made loose gets
    // its collider and then its Rigidbody, and should go straight into its final body.
}

void PhysicsSystem::Remove(Collider& c) {
    int slot = c.physicsSlot_;
    c.physicsSlot_ = -1;
    const Entry* e = slot >= 0 ? entries_.LiveAt(slot) : nullptr;
    if (e == nullptr || !(e->collider == c.id())) {
        return;
    }
    DetachEntry(entries_.At(slot));
    entries_.Free(entries_.IdAt(slot));
    // A ball flying to the gun without its collider need not log its every move.
    World* w = CurrentWorld();
    ObjectData* d = w ? detail::WorldRecords::Get(*w, entries_.At(slot).object) : nullptr;
    if (d != nullptr) {
        d->node.watched = std::any_of(d->components.begin(), d->components.end(), [](const auto& comp) {
            auto* other = dynamic_cast<Collider*>(comp.get());
            return other != nullptr && other->physicsSlot_ >= 0;
        });
    }
}

void PhysicsSystem::Changed(Collider& c) {
    int slot = c.physicsSlot_;
    const Entry* e = slot >= 0 ? entries_.LiveAt(slot) : nullptr;
    if (e != nullptr && e->collider == c.id()) {
        Queue(slot);
    }
}

void PhysicsSystem::QueueCollidersOf(ObjectId object) {
    World* w = CurrentWorld();
    const ObjectData* d = w ? detail::WorldRecords::Get(*w, object) : nullptr;
    if (d == nullptr) {
        return;
    }
    for (const auto& comp : d->components) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c != nullptr && c->physicsSlot_ >= 0) {
            Queue(c->physicsSlot_);
        }
    }
}

void PhysicsSystem::Add(Rigidbody& rb) {
    rigidbodies_[rb.gameObject().id()] = rb.id();
    ++rigidVersion_;
    // Its object's colliders move to a body of their own.
    QueueCollidersOf(rb.gameObject().id());
}

void PhysicsSystem::Remove(Rigidbody& rb) {
    ObjectId obj = rb.gameObject().id();
    auto it = rigidbodies_.find(obj);
    if (it != rigidbodies_.end() && it->second == rb.id()) {
        rigidbodies_.erase(it);
        ++rigidVersion_;
        QueueCollidersOf(obj);
        std::erase_if(pending_, [&](const PendingForce& p) { return p.object == obj; });
    }
}

BodyId PhysicsSystem::BodyOf(const Rigidbody& rb) const {
    World* w = CurrentWorld();
    const ObjectData* d = w ? detail::WorldRecords::Get(*w, rb.gameObject().id()) : nullptr;
    if (d == nullptr) {
        return {};
    }
    auto it = bodyByKey_.find(Key{rb.gameObject().id(), d->layer, BodyRole::Rigid, false});
    auto rit = rigidbodies_.find(rb.gameObject().id());
    if (it == bodyByKey_.end() || rit == rigidbodies_.end() || !(rit->second == rb.id())) {
        return {};
    }
    return bodies_.At(it->second).id;
}

void PhysicsSystem::AddForce(Rigidbody& rb, const Vec3& force, ForceMode mode) {
    BodyId id = BodyOf(rb);
    if (!id.IsNull() && world_->GetKind(id) == BodyKind::Dynamic) {
        world_->AddForce(id, force, mode);
    } else if (id.IsNull() && rigidbodies_.count(rb.gameObject().id()) != 0) {
        pending_.push_back({rb.gameObject().id(), false, force, Vec3(0.0f), mode});
    }
}

void PhysicsSystem::AddExplosionForce(Rigidbody& rb, float force, const Vec3& center, float radius,
                                      float upwards, ForceMode mode) {
    BodyId id = BodyOf(rb);
    if (!id.IsNull() && world_->GetKind(id) == BodyKind::Dynamic) {
        world_->AddExplosionForce(id, force, center, radius, upwards, mode);
    } else if (id.IsNull() && rigidbodies_.count(rb.gameObject().id()) != 0) {
        pending_.push_back({rb.gameObject().id(), true, Vec3(force, radius, upwards), center, mode});
    }
}

Collider* PhysicsSystem::ColliderOf(ShapeId shape) const {
    if (!world_->IsValid(shape)) {
        return nullptr;
    }
    return ResolveCollider(Unpack(world_->ShapeUser(shape)));
}

ENGINE_REGISTER_SYSTEM(PhysicsSystem, 100);

} // namespace engine

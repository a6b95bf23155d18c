// The physics world's bodies and shapes, their settings and the step. The queries are in
// PhysicsWorldQueries.cpp; what both share is in detail/PhysicsWorldImpl.h.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::BodySlot;
using detail::FromBt;
using detail::MakeBox;
using detail::SetMassProps;
using detail::ShapeSlot;
using detail::SphereRadius;
using detail::ToBt;

PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers) : m_impl(std::make_unique<Impl>(layers)) {}
PhysicsWorld::~PhysicsWorld() = default;

// Zero, negative and NaN steps are ignored, so the last valid step length stays in force.
void PhysicsWorld::SetFixedDelta(float seconds) {
    if (seconds > 0.0f) {
        m_fixedDelta = seconds;
    }
}
Vec3 PhysicsWorld::Gravity() const {
    return FromBt(m_impl->world.getGravity());
}
// Bullet hands a new world gravity on to active bodies only. The loop also reaches sleeping ones,
// which would otherwise wake up later with the old value. Nothing is woken here.
void PhysicsWorld::SetGravity(const Vec3& g) {
    m_impl->world.setGravity(ToBt(g));
    m_impl->bodies.ForEach([&](BodyId, BodySlot& b) {
        if (b.settings.kind == BodyKind::Dynamic && b.settings.useGravity) {
            b.object->setGravity(ToBt(g));
        }
    });
}

// The table is copied, then each body in the world goes through AddToWorld again, because its
// collision filtering was set up from the old table.
void PhysicsWorld::SetLayers(const PhysicsLayers& layers) {
    m_impl->layers = layers;
    m_impl->bodies.ForEach([&](BodyId id, BodySlot& b) {
        if (b.inWorld) {
            m_impl->AddToWorld(id.index);
        }
    });
}
const PhysicsLayers& PhysicsWorld::Layers() const {
    return m_impl->layers;
}

// The new body has an empty compound and no shapes; AddShape fills it. A layer out of range is
// clamped here (-3 becomes 0), whereas SetLayer ignores such a value.
BodyId PhysicsWorld::CreateBody(const BodySettings& settings) {
    Impl& w = *m_impl;
    const BodyId id = w.bodies.Allocate();
    BodySlot& b = w.bodies.At(id.index);
    b.settings = settings;
    b.settings.layer = std::clamp(settings.layer, 0, kLayerCount - 1);
    b.object = w.NewObject(id.index, ToBt(settings.position, settings.rotation));
    b.compound = std::make_unique<detail::Compound>(settings.shapeTree);
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    Impl& w = *m_impl;
    BodySlot* b = w.Get(id);
    if (!b) {
        return;
    }
    // An object that is still in the world goes on pointing at its shapes until it is taken out.
    // The retired record therefore takes over the compound and the shapes, so that they outlive
    // the body's slot. A body outside the world needs none of this.
    Impl::Retired* retired = nullptr;
    if (b->inWorld) {
        retired = &w.Retire(id.index);
        retired->compound = std::move(b->compound);
    }
    // The shapes go with their body, so every ShapeId on it becomes stale here. The list holds
    // bare slot indices, hence IdAt to get the full id that Free takes.
    for (uint32_t s : b->shapes) {
        ShapeSlot& sh = w.shapes.At(s);
        if (retired != nullptr) {
            retired->shapes.push_back(std::move(sh.shape));
        }
        sh.shape.reset();
        w.shapes.Free(w.shapes.IdAt(s));
    }
    b->shapes.clear();
    b->object.reset();
    b->compound.reset();
    b->aabbDirty = false;
    w.bodies.Free(id);
}

bool PhysicsWorld::IsValid(BodyId body) const {
    return m_impl->Get(body) != nullptr;
}
uint64_t PhysicsWorld::BodyUser(BodyId body) const {
    const BodySlot* b = m_impl->Get(body);
    return b ? b->settings.user : 0;
}

void PhysicsWorld::SetPose(BodyId id, const Vec3& position, const Quat& rotation) {
    BodySlot* b = m_impl->Get(id);
    if (!b) {
        return;
    }
    btTransform t = ToBt(position, rotation);
    b->object->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the difference between these two
    // transforms. Setting both makes the move a jump, with no velocity passed on to what it
    // touches.
    b->object->setInterpolationWorldTransform(t);
    // A sleeping dynamic body would otherwise hang at its new pose without falling.
    if (b->settings.kind == BodyKind::Dynamic) {
        b->object->activate(true);
    }
    m_impl->MarkDirty(id.index);
}

BodyPose PhysicsWorld::GetPose(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    if (!b) {
        return {};
    }
    const btTransform& t = b->object->getWorldTransform();
    return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    BodySlot* b = m_impl->Get(id);
    if (!b || layer < 0 || layer >= kLayerCount || b->settings.layer == layer) {
        return;
    }
    b->settings.layer = layer;
    if (b->inWorld) {
        m_impl->Refilter(id.index);
    }
}
int PhysicsWorld::GetLayer(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? b->settings.layer : 0;
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
    BodySlot* b = m_impl->Get(id);
    if (!b || b->settings.isTrigger == isTrigger) {
        return;
    }
    // Read before the removal, so that a body that was out of the world stays out. The body leaves
    // under its old trigger setting and returns under the new one.
    bool was = b->inWorld;
    m_impl->RemoveFromWorld(*b);
    b->settings.isTrigger = isTrigger;
    if (was) {
        m_impl->AddToWorld(id.index);
    }
}

void PhysicsWorld::SetKind(BodyId id, BodyKind kind) {
    BodySlot* b = m_impl->Get(id);
    if (!b || b->settings.kind == kind) {
        return;
    }
    b->settings.kind = kind;
    if (b->inWorld) {
        m_impl->AddToWorld(id.index);
    }
}
// A stale id reads as Kinematic, so callers that test for Dynamic before pushing a body, as
// PhysicsSystem::AddForce does, need no separate check.
BodyKind PhysicsWorld::GetKind(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? b->settings.kind : BodyKind::Kinematic;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodySlot* b = m_impl->Get(id);
    // Written as a negation so that NaN is refused along with zero and negative masses.
    if (!b || !(mass > 0.0f)) {
        return;
    }
    b->settings.mass = mass;
    if (b->inWorld && b->settings.kind == BodyKind::Dynamic) {
        // Inertia grows in proportion to mass, so it is computed again from the current shape.
        // With the old inertia a heavier body would still spin as easily as before.
        btVector3 inertia(0, 0, 0);
        b->object->getCollisionShape()->calculateLocalInertia(mass, inertia);
        SetMassProps(*b->object, mass, inertia);
    }
}
float PhysicsWorld::GetMass(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? b->settings.mass : 0.0f;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    BodySlot* b = m_impl->Get(id);
    if (!b || b->settings.useGravity == useGravity) {
        return;
    }
    b->settings.useGravity = useGravity;
    if (b->inWorld && b->settings.kind == BodyKind::Dynamic) {
        // Both calls are needed: the flag keeps Bullet from handing the world's gravity to this
        // body again, and setGravity changes the value the body itself applies in each step. The
        // body is then woken, since a sleeping one would not react to either.
        if (useGravity) {
            b->object->setFlags(b->object->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b->object->setGravity(m_impl->world.getGravity());
        } else {
            b->object->setFlags(b->object->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b->object->setGravity(btVector3(0, 0, 0));
        }
        b->object->activate(true);
    }
}

void PhysicsWorld::SetContinuous(BodyId id, bool continuous) {
    BodySlot* b = m_impl->Get(id);
    if (!b || b->settings.continuous == continuous) {
        return;
    }
    b->settings.continuous = continuous;
    if (b->inWorld) {
        m_impl->AddToWorld(id.index);
    }
}

Vec3 PhysicsWorld::GetVelocity(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? FromBt(b->object->getLinearVelocity()) : Vec3(0.0f);
}
void PhysicsWorld::SetVelocity(BodyId id, const Vec3& velocity) {
    BodySlot* b = m_impl->Get(id);
    if (b && b->settings.kind == BodyKind::Dynamic) {
        b->object->setLinearVelocity(ToBt(velocity));
        b->object->activate(true);
    }
}
Vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? FromBt(b->object->getAngularVelocity()) : Vec3(0.0f);
}
bool PhysicsWorld::IsAwake(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b && b->inWorld && b->settings.kind == BodyKind::Dynamic && b->object->isActive();
}

// Joins IsAwake and GetPose in one lookup for PhysicsSystem::WriteBack, which skips the node of a
// body at rest. When the result is false, `pose` is left untouched.
bool PhysicsWorld::AwakePose(BodyId id, BodyPose& pose) const {
    const BodySlot* b = m_impl->Get(id);
    if (b == nullptr || !b->inWorld || b->settings.kind != BodyKind::Dynamic || !b->object->isActive()) {
        return false;
    }
    const btTransform& t = b->object->getWorldTransform();
    pose = {FromBt(t.getOrigin()), FromBt(t.getRotation())};
    return true;
}

// Bullet divides by the mass, so the two modes that ignore mass multiply by it first. For a value
// of 10, a mass of 2 and a step of 0.02, the velocity changes by 0.1 (Force), 0.2 (Acceleration),
// 5 (Impulse) or 10 (VelocityChange).
void PhysicsWorld::AddForce(BodyId id, const Vec3& force, ForceMode mode) {
    BodySlot* b = m_impl->Get(id);
    if (!b || !b->inWorld || b->settings.kind != BodyKind::Dynamic) {
        return;
    }
    btRigidBody* rb = b->object.get();
    float mass = detail::DynamicMass(b->settings);
    btVector3 f = ToBt(force);
    // Bullet integrates the accumulated force as dv = F * dt / m over the next step and clears it
    // after: exactly the Force mode.
    switch (mode) {
    case ForceMode::Force:
        rb->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        rb->applyCentralForce(f * mass);
        break;
    case ForceMode::Impulse:
        rb->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        rb->applyCentralImpulse(f * mass);
        break;
    }
    rb->activate(true);
}

// Pushes the body away from the centre with a strength that falls linearly to zero at `radius`; a
// radius of zero or less means full strength at any distance. The push acts at the centre of mass
// and so adds no spin. Example: force 100, radius 4, upwards 2 and a body 2 to the right of the
// centre give a scale of 0.5 and a push of about (35.4, 35.4, 0), 50 in length.
void PhysicsWorld::AddExplosionForce(BodyId id, float force, const Vec3& center, float radius,
                                     float upwardsModifier, ForceMode mode) {
    BodySlot* b = m_impl->Get(id);
    if (!b || !b->inWorld || b->settings.kind != BodyKind::Dynamic) {
        return;
    }
    Vec3 bodyCenter = FromBt(b->object->getCenterOfMassPosition());
    // Only the direction uses this lowered origin; the falloff below is measured from the real
    // centre. A body exactly at the centre is thus still thrown straight up when the modifier is
    // positive.
    Vec3 origin = center - Vec3(0.0f, upwardsModifier, 0.0f);
    Vec3 d = bodyCenter - origin;
    float dist = glm::length(bodyCenter - center);
    float scale = 1.0f;
    if (radius > 0.0f) {
        if (dist >= radius) {
            return;
        }
        scale = 1.0f - dist / radius;
    }
    float len = glm::length(d);
    if (len < 1e-6f) {
        return; // no direction at the centre itself
    }
    AddForce(id, d / len * (force * scale), mode);
}

ShapeId PhysicsWorld::AddShape(BodyId id, const ShapeSettings& settings) {
    Impl& w = *m_impl;
    BodySlot* b = w.Get(id);
    if (!b) {
        return {};
    }
    const ShapeId shape = w.shapes.Allocate();
    ShapeSlot& s = w.shapes.At(shape.index);
    s.body = id.index;
    // The index this shape is about to get in both lists: entry i of b->shapes must stay the slot
    // of child i in the compound. Both are appended to below, before ShapesChanged is told.
    s.child = static_cast<uint32_t>(b->shapes.size());
    s.serial = w.nextSerial++;
    s.user = settings.user;
    if (settings.kind == ShapeKind::Sphere) {
        s.shape = w.SphereOf(settings.radius);
    } else {
        s.shape = MakeBox(settings.halfExtents);
    }
    b->shapes.push_back(shape.index);
    b->compound->addChildShape(ToBt(settings.localPosition, settings.localRotation), s.shape.get());
    w.ShapesChanged(id.index);
    return shape;
}

void PhysicsWorld::RemoveShape(ShapeId id) {
    Impl& w = *m_impl;
    ShapeSlot* s = w.Get(id);
    if (!s) {
        return;
    }
    // Body and child index are copied out because the shape's slot is freed before ShapesChanged
    // needs the body.
    uint32_t bodySlot = s->body;
    BodySlot& b = w.bodies.At(bodySlot);
    uint32_t child = s->child;
    // A body can use its single shape directly instead of going through the compound. Its object
    // then holds a bare pointer to that shape, which must not be destroyed while the object is in
    // the world.
    bool wasDirect = b.inWorld && b.object->getCollisionShape() == s->shape.get();
    if (wasDirect) {
        // The object goes with the shape it points at, out of the world at the next flush.
        w.Retire(bodySlot).shapes.push_back(std::move(s->shape));
    }
    w.TakeOutChild(b, child);
    Impl::ForgetShapeIfOut(b);
    s->shape.reset();
    w.shapes.Free(id);
    w.ShapesChanged(bodySlot);
}

bool PhysicsWorld::IsValid(ShapeId shape) const {
    return m_impl->Get(shape) != nullptr;
}
BodyId PhysicsWorld::BodyOf(ShapeId shape) const {
    const ShapeSlot* s = m_impl->Get(shape);
    return s ? m_impl->BodyIdOf(s->body) : BodyId{};
}
// Returns 0 for a stale id as well as for a shape whose user value is 0; PhysicsSystem::ColliderOf
// checks IsValid first to tell them apart.
uint64_t PhysicsWorld::ShapeUser(ShapeId shape) const {
    const ShapeSlot* s = m_impl->Get(shape);
    return s ? s->user : 0;
}

void PhysicsWorld::SetShapeLocalPose(ShapeId id, const Vec3& position, const Quat& rotation) {
    Impl& w = *m_impl;
    ShapeSlot* s = w.Get(id);
    if (!s) {
        return;
    }
    BodySlot& b = w.bodies.At(s->body);
    const btTransform pose = ToBt(position, rotation);
    // The comparison is exact: pushing the same values again costs nothing, and
    // PhysicsSystem::SyncEntry relies on this.
    if (b.compound->getChildTransform(static_cast<int>(s->child)) == pose) {
        return;
    }
    // The `false` skips recalculating the compound's bounds, which would visit all its children
    // for each shape moved.
    b.compound->updateChildTransform(static_cast<int>(s->child), pose, false);
    w.ShapesChanged(s->body);
}

void PhysicsWorld::SetSphereRadius(ShapeId id, float radius) {
    Impl& w = *m_impl;
    ShapeSlot* s = w.Get(id);
    if (!s || s->shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
        static_cast<const btSphereShape&>(*s->shape).getRadius() == SphereRadius(radius)) {
        return;
    }
    // Other shapes share this sphere: this one moves to the sphere of its new radius. A body that
    // uses it alone leaves the world and comes back with the new one (ShapesChanged).
    BodySlot& b = w.bodies.At(s->body);
    // Must come before the assignment below, which may drop the last reference to the sphere the
    // object still points at.
    if (b.inWorld && b.object->getCollisionShape() == s->shape.get()) {
        w.RemoveFromWorld(b);
    }
    s->shape = w.SphereOf(radius);
    // The compound keeps a bare pointer of its own, which does not follow s->shape.
    b.compound->getChildList()[s->child].m_childShape = s->shape.get();
    Impl::ForgetShapeIfOut(b);
    // The transform is unchanged, but the call makes Bullet refresh this child's box in the
    // compound's tree, if it has one, for the new radius.
    b.compound->updateChildTransform(static_cast<int>(s->child),
                                     b.compound->getChildTransform(static_cast<int>(s->child)), false);
    w.ShapesChanged(s->body);
}

void PhysicsWorld::SetBoxHalfExtents(ShapeId id, const Vec3& halfExtents) {
    Impl& w = *m_impl;
    ShapeSlot* s = w.Get(id);
    if (!s || s->shape->getShapeType() != BOX_SHAPE_PROXYTYPE ||
        static_cast<const detail::BoxShape&>(*s->shape).HalfExtents() == halfExtents) {
        return;
    }
    // A box cannot be resized in place: take the child out (Bullet moves the last child into its
    // index) and append a new box, mirroring both moves in the shape list.
    uint32_t slot = id.index;
    BodySlot& b = w.bodies.At(s->body);
    if (b.inWorld && b.object->getCollisionShape() == s->shape.get()) {
        w.RemoveFromWorld(b);
    }
    uint32_t child = s->child;
    // A copy, not a reference: taking the child out overwrites its place in the compound.
    btTransform t = b.compound->getChildTransform(static_cast<int>(child));
    // With shapes A, B, C and A resized, C moves to index 0 and A comes back at index 2, giving C,
    // B, A. The ShapeId stays valid, since only the child index changes.
    w.TakeOutChild(b, child);
    s->shape = MakeBox(halfExtents);
    s->child = static_cast<uint32_t>(b.shapes.size());
    b.shapes.push_back(slot);
    b.compound->addChildShape(t, s->shape.get());
    Impl::ForgetShapeIfOut(b);
    w.ShapesChanged(s->body);
}

void PhysicsWorld::Step() {
    Impl& w = *m_impl;
    // Pending changes to bodies and shapes must reach Bullet before it simulates.
    w.Flush();
    // With 0 as the maximum of substeps, Bullet advances by exactly one step of this length,
    // without saving up time or interpolating poses.
    w.world.stepSimulation(m_fixedDelta, 0, m_fixedDelta);
    m_triggerEntries.clear();
    // The second test matters once the last trigger body is gone: one more pass empties the
    // remembered pairs, which would otherwise hide a later entry of the same pair.
    if (w.triggerBodies > 0 || !w.overlapping.empty()) {
        w.CollectTriggerPairs();
        // Entries: pairs overlapping now that were not after the previous step (both sorted).
        size_t j = 0;
        // Walks the two sorted lists together. With 1, 4, 7 overlapping before and 4, 5 now, 4 is
        // skipped and only 5 is reported. A pair that parts and meets again in a later step is
        // reported again.
        for (const auto& p : w.scratchPairs) {
            while (j < w.overlapping.size() && w.overlapping[j] < p) {
                ++j;
            }
            if (j < w.overlapping.size() && w.overlapping[j] == p) {
                continue;
            }
            m_triggerEntries.push_back({p.a, p.b});
        }
        // The current pairs become the previous ones for the next step, and the swap reuses the
        // memory of both lists.
        std::swap(w.overlapping, w.scratchPairs);
    }
}
size_t PhysicsWorld::BodyCount() const {
    return m_impl->bodies.liveCount();
}
// Counts shape slots, so shapes that share one sphere are counted separately.
size_t PhysicsWorld::ShapeCount() const {
    return m_impl->shapes.liveCount();
}

} // namespace engine

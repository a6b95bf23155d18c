#pragma once
// The physics world's insides, shared by its files: the body and shape slots, the Bullet world
// with the game's own pair handling, and the helpers both the store and the queries use.
#include "engine/object/detail/SlotPool.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletMemory.h"
#include "engine/physics/detail/ContactSolver.h"
#include "engine/physics/detail/PairCache.h"
#include "engine/physics/detail/Shapes.h"
#include "engine/physics/detail/SphereGroup.h"
#include "engine/physics/detail/SweptWorld.h"
#include "engine/physics/detail/TreeBroadphase.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

namespace engine {

namespace detail {

inline btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

constexpr float kFriction = 0.6f;
constexpr float kAngularDamping = 0.05f;
// Bullet's largest margin for a box (it rounds the box's edges by that much).
constexpr float kMaxBoxMargin = 0.04f;

inline bool IsIdentity(const btTransform& t) {
    return t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
}

// Bullet adds a gyroscopic term to every body's angular velocity each step. With the same inertia
// about every axis (a ball, or a cube) the term is zero, and Bullet would spend a quarter of a
// ball's own solver work computing the rounding of a zero: such bodies go without it.
inline void SetMassProps(btRigidBody& rb, btScalar mass, const btVector3& inertia) {
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    const bool isotropic = inertia.x() == inertia.y() && inertia.y() == inertia.z();
    const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    rb.setFlags(isotropic ? rb.getFlags() & ~gyroscopic : rb.getFlags() | gyroscopic);
}

// Bullet takes a body of zero mass for a static one: a dynamic body's mass never goes below this.
inline btScalar DynamicMass(const BodySettings& settings) {
    return std::max(settings.mass, 1e-6f);
}

inline btScalar SphereRadius(float radius) {
    return std::max(radius, 1e-4f);
}

// `marginShare`: the box's rounded margin as a share of its smallest half extent (Bullet keeps
// the outer size; a smaller margin gives sharper corners).
inline std::shared_ptr<BoxShape> MakeBox(const Vec3& halfExtents, float marginShare = 0.1f) {
    Vec3 h = glm::max(halfExtents, Vec3(1e-4f));
    auto box = std::make_shared<BoxShape>(halfExtents, ToBt(h));
    box->setMargin(std::min(kMaxBoxMargin, marginShare * std::min(h.x, std::min(h.y, h.z))));
    return box;
}

// Bullet's broadphase grows every leaf by 5 cm and every moving AABB by a 2 cm contact threshold,
// sizes for metre-sized things. The game's balls are 2 cm across: with those sizes a loose ball
// paired with some twenty neighbours it never touched, each pair a manifold and a narrowphase
// test every step. Both are process-wide in Bullet; they take the game's scale while any
// physics world lives and their old values after the last one goes.
class BulletScale {
public:
    static constexpr btScalar kLeafMargin = 0.005f;
    static constexpr btScalar kContactThreshold = 0.005f;
    BulletScale() {
        if (users_++ == 0) {
            savedMargin_ = gDbvtMargin;
            savedThreshold_ = gContactBreakingThreshold;
            gDbvtMargin = kLeafMargin;
            gContactBreakingThreshold = kContactThreshold;
        }
    }
    ~BulletScale() {
        if (--users_ == 0) {
            gDbvtMargin = savedMargin_;
            gContactBreakingThreshold = savedThreshold_;
        }
    }
    BulletScale(const BulletScale&) = delete;
    BulletScale& operator=(const BulletScale&) = delete;

private:
    static inline int users_ = 0;
    static inline btScalar savedMargin_ = 0;
    static inline btScalar savedThreshold_ = 0;
};

// The shape's pose is its compound child's transform, its size the Bullet shape's.
struct ShapeSlot {
    uint32_t body = 0;  // the body's slot
    uint32_t child = 0; // index among the body's shapes == child index in its compound
    uint64_t serial = 0;
    uint64_t user = 0;
    std::shared_ptr<btConvexInternalShape> shape; // a sphere is shared by every shape of its radius
};

struct BodySlot {
    bool inWorld = false;
    bool aabbDirty = false;
    bool compoundDirty = false;
    BodySettings settings;
    std::unique_ptr<btRigidBody> object;
    std::unique_ptr<detail::Compound> compound; // mirrors `shapes`, used when not a single plain shape
    std::vector<uint32_t> shapes;               // their slots, in child order
};

} // namespace detail

struct PhysicsWorld::Impl {
    detail::BulletScale scale; // first: the broadphase is made under it
    PhysicsLayers layers;
    btDefaultCollisionConfiguration config;
    // Bullet leaves its sphere-box algorithm unregistered, so balls on boxes (the ground, the
    // hopper) would go through GJK and EPA; the closed-form test is exact and far cheaper.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
    // A ball or a box against a group of balls without a tree: only the children level with it.
    detail::SphereGroupAlgorithm::CreateFunc sphereGroup;
    detail::SphereGroupAlgorithm::CreateFunc groupSphere;
    btCollisionDispatcher dispatcher{&config};
    // Finds one proxy's pairs without a pass over all (bodies leave, come back and change layer
    // every step), leaving the pairs as Bullet's own cache would.
    detail::PairCache pairCache;
    detail::TreeBroadphase broadphase{&pairCache};
    // Bullet's solver, with the rows of plain contact steps solved inline (bit for bit the same).
    detail::ContactSolver solver;
    detail::SweptWorld world{&dispatcher, &broadphase, &solver, &config};

    // A body's or shape's slot number is its handle's index; Bullet objects carry their body's in
    // their user index.
    detail::SlotPool<detail::BodySlot, PhysicsBodyTag> bodies;
    // In blocks: no doubling slack, slots never move.
    detail::SlotPool<detail::ShapeSlot, PhysicsShapeTag, detail::SlotGenerations, std::deque> shapes;
    std::vector<uint32_t> dirtyBodies;
    uint64_t nextSerial = 1;
    int triggerBodies = 0; // in the Bullet world; Step looks for trigger entries while there are any

    struct Pair {
        uint64_t serialA, serialB;
        ShapeId a, b;
        bool operator<(const Pair& o) const {
            return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB;
        }
        bool operator==(const Pair& o) const { return serialA == o.serialA && serialB == o.serialB; }
    };
    std::vector<Pair> overlapping; // trigger pairs after the last step, sorted
    std::vector<Pair> scratchPairs;

    // A sphere shape holds nothing but its radius, so every shape of one radius (the thousands of
    // balls of a level) points at one Bullet sphere. A radius leaves the list once no shape uses it.
    std::vector<std::pair<btScalar, std::weak_ptr<btSphereShape>>> spheres;

    std::shared_ptr<btConvexInternalShape> SphereOf(float radius) {
        const btScalar r = detail::SphereRadius(radius);
        for (auto& [key, shape] : spheres) {
            if (key == r) {
                if (auto live = shape.lock()) {
                    return live;
                }
            }
        }
        std::erase_if(spheres, [](const auto& e) { return e.second.expired(); });
        auto made = std::make_shared<btSphereShape>(r);
        spheres.emplace_back(r, made);
        return made;
    }

    Impl(const PhysicsLayers& l) : layers(l) {
        // Keeps Bullet's allocator (installed before main) in every program with a physics world.
        [[maybe_unused]] const bool plainMalloc = detail::BulletAllocatorInstalled();
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        groupSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &sphereGroup);
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &groupSphere);
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                               &sphereGroup);
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                               &groupSphere);
        dispatcher.registerClosestPointsCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                                   &sphereGroup);
        dispatcher.registerClosestPointsCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                                   &groupSphere);
        pairCache.FilterByLayers();
        // A moved leaf is paired once a step, by one pass of the moving tree against both trees,
        // instead of a search of both trees for each leaf as it moves (the walking enemies' joints
        // and the gun's balls move every step).
        broadphase.m_deferedcollide = true;
        // Moving kinematic bodies are updated one by one when posed (see Flush).
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.SetNoAdditionalDamping(); // NewObject's bodies keep Bullet's default: none
    }

    ~Impl() {
        bodies.ForEach([&](BodyId, detail::BodySlot& b) {
            if (b.inWorld) {
                world.removeRigidBody(b.object.get());
            }
        });
        for (Retired& r : retired) {
            world.removeRigidBody(r.object.get());
        }
    }

    // A Bullet object that has left the game but not yet the Bullet world, with the shapes it
    // points at. Its filter is cleared at once (no new pairs, no query sees it); the next Flush,
    // before any step or query, takes every retired object out together.
    struct Retired {
        std::unique_ptr<btRigidBody> object;
        std::unique_ptr<detail::Compound> compound;
        std::vector<std::shared_ptr<btConvexInternalShape>> shapes;
    };
    std::vector<Retired> retired;
    std::vector<btBroadphaseProxy*> retiringProxies;

    // Moves the body's Bullet object (in the world) into `retired`, leaving the slot a fresh one
    // out of the world at the same pose and velocity.
    Retired& Retire(uint32_t slot) {
        detail::BodySlot& b = bodies.At(slot);
        std::unique_ptr<btRigidBody> kept = std::move(b.object);
        btRigidBody& old = *kept;
        if (btBroadphaseProxy* proxy = old.getBroadphaseHandle()) {
            proxy->m_collisionFilterGroup = 0;
            proxy->m_collisionFilterMask = 0;
        }
        old.setUserIndex(-1);
        if (b.settings.isTrigger) {
            --triggerBodies;
        }
        b.inWorld = false;
        b.object = NewObject(slot, old.getWorldTransform());
        b.object->setLinearVelocity(old.getLinearVelocity());
        b.object->setAngularVelocity(old.getAngularVelocity());
        retired.push_back({});
        retired.back().object = std::move(kept);
        return retired.back();
    }

    // A Bullet object for the body slot, out of the world, with no shape yet.
    std::unique_ptr<btRigidBody> NewObject(uint32_t slot, const btTransform& pose) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
        info.m_friction = detail::kFriction;
        info.m_angularDamping = detail::kAngularDamping;
        info.m_startWorldTransform = pose;
        auto object = std::make_unique<btRigidBody>(info);
        object->setUserIndex(static_cast<int>(slot));
        return object;
    }

    void RemoveRetired() {
        if (retired.empty()) {
            return;
        }
        if (retired.size() > 1) {
            // Their pairs go in one go, in the order of the pair array, and the per-object passes
            // of their removal are skipped.
            retiringProxies.clear();
            for (const Retired& r : retired) {
                if (btBroadphaseProxy* proxy = r.object->getBroadphaseHandle()) {
                    retiringProxies.push_back(proxy);
                }
            }
            pairCache.RemovePairsOfAll(retiringProxies, &dispatcher);
            pairCache.cleaned = true;
        }
        for (Retired& r : retired) {
            world.removeRigidBody(r.object.get());
        }
        pairCache.cleaned = false;
        retired.clear();
    }

    detail::BodySlot* Get(BodyId id) { return bodies.Get(id); }
    const detail::BodySlot* Get(BodyId id) const { return bodies.Get(id); }
    detail::ShapeSlot* Get(ShapeId id) { return shapes.Get(id); }
    const detail::ShapeSlot* Get(ShapeId id) const { return shapes.Get(id); }

    BodyId BodyIdOf(uint32_t slot) const { return bodies.IdAt(slot); }
    ShapeId ShapeIdOf(uint32_t slot) const { return shapes.IdAt(slot); }

    // The shape a hit names: a child of a compound, or the body's only shape.
    ShapeId ShapeOfHit(const btCollisionObject* obj, int childIndex) const {
        // A retired object's user index is -1, out of the pool's range.
        const detail::BodySlot* body = bodies.LiveAt(static_cast<uint32_t>(obj->getUserIndex()));
        if (body == nullptr) {
            return {};
        }
        const detail::BodySlot& b = *body;
        if (b.shapes.empty()) {
            return {};
        }
        if (obj->getCollisionShape() == b.compound.get()) {
            if (childIndex < 0 || static_cast<size_t>(childIndex) >= b.shapes.size()) {
                return {};
            }
            return ShapeIdOf(b.shapes[childIndex]);
        }
        return ShapeIdOf(b.shapes[0]);
    }

    int Group(const detail::BodySlot& b) const { return static_cast<int>(1u << b.settings.layer); }
    int Mask(const detail::BodySlot& b) const {
        return static_cast<int>(layers.CollisionMask(b.settings.layer));
    }

    btCollisionShape* WantedShape(const detail::BodySlot& b) const {
        if (b.shapes.empty()) {
            return nullptr;
        }
        if (b.shapes.size() == 1 && !b.settings.compound &&
            detail::IsIdentity(b.compound->getChildTransform(0))) {
            return shapes.At(b.shapes[0]).shape.get();
        }
        return b.compound.get();
    }

    // Brings the compound's bounds up to date after its children changed, and gives back the
    // lists' growth.
    void Settle(detail::BodySlot& b) {
        if (!b.compoundDirty) {
            return;
        }
        b.compound->recalculateLocalAabb();
        b.compound->Trim();
        if (detail::TooRoomy(b.shapes.size(), b.shapes.capacity())) {
            b.shapes.shrink_to_fit();
        }
        b.compoundDirty = false;
    }

    void MarkDirty(uint32_t slot) {
        detail::BodySlot& b = bodies.At(slot);
        if (!b.aabbDirty) {
            b.aabbDirty = true;
            dirtyBodies.push_back(slot);
        }
    }

    void RemoveFromWorld(detail::BodySlot& b) {
        if (b.inWorld) {
            world.removeRigidBody(b.object.get());
            b.inWorld = false;
            if (b.settings.isTrigger) {
                --triggerBodies;
            }
        }
    }

    // Puts the body into the world in its current state; every change of kind, layer, trigger flag
    // or shape type comes through here, so the pair cache never holds pairs made under old rules.
    void AddToWorld(uint32_t slot) {
        detail::BodySlot& b = bodies.At(slot);
        RemoveFromWorld(b);
        btCollisionShape* shape = WantedShape(b);
        if (!shape) {
            return;
        }
        btRigidBody* rb = b.object.get();
        Settle(b);
        rb->setCollisionShape(shape);
        int flags = rb->getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                      btCollisionObject::CF_KINEMATIC_OBJECT);
        if (b.settings.isTrigger) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        if (b.settings.kind == BodyKind::Dynamic) {
            float mass = detail::DynamicMass(b.settings);
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(mass, inertia);
            rb->setCollisionFlags(flags);
            detail::SetMassProps(*rb, mass, inertia);
            if (b.settings.useGravity) {
                rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            } else {
                rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                rb->setGravity(btVector3(0, 0, 0));
            }
            if (b.settings.continuous) {
                btVector3 mn, mx;
                shape->getAabb(btTransform::getIdentity(), mn, mx);
                btVector3 half = (mx - mn) * 0.5f;
                float smallest = std::min(half.x(), std::min(half.y(), half.z()));
                rb->setCcdMotionThreshold(smallest * 0.5f);
                rb->setCcdSweptSphereRadius(smallest * 0.8f);
            } else {
                rb->setCcdMotionThreshold(0);
            }
            rb->forceActivationState(ACTIVE_TAG);
            rb->setDeactivationTime(0);
        } else {
            rb->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            rb->setMassProps(0, btVector3(0, 0, 0));
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            rb->setCcdMotionThreshold(0);
        }
        world.addRigidBody(rb, Group(b), Mask(b));
        if (b.settings.kind == BodyKind::Kinematic) {
            // Bullet puts static bodies to sleep, which keeps them out of the per-step AABB pass;
            // triggers must stay awake or pairs with other static bodies would never be tested.
            rb->forceActivationState(b.settings.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        }
        if (b.settings.isTrigger) {
            ++triggerBodies;
        }
        b.inWorld = true;
        b.aabbDirty = false;
    }

    // A new layer for a body in the world, without taking it out: the pairs made under the old
    // filter go (one pass over the pairs, where a removal takes two), and the broadphase looks for
    // the pairs the new one allows at once.
    void Refilter(uint32_t slot) {
        detail::BodySlot& b = bodies.At(slot);
        btRigidBody& rb = *b.object;
        btBroadphaseProxy* proxy = rb.getBroadphaseHandle();
        pairCache.removeOverlappingPairsContainingProxy(proxy, &dispatcher);
        proxy->m_collisionFilterGroup = Group(b);
        proxy->m_collisionFilterMask = Mask(b);
        btVector3 lo, hi;
        rb.getCollisionShape()->getAabb(rb.getWorldTransform(), lo, hi);
        broadphase.setAabbForceUpdate(proxy, lo, hi, &dispatcher);
        rb.activate(true);
    }

    // Takes retired objects out of the Bullet world and brings AABBs of bodies posed since the last
    // step up to date.
    void Flush() {
        RemoveRetired();
        for (uint32_t slot : dirtyBodies) {
            detail::BodySlot* b = bodies.LiveAt(slot);
            if (b == nullptr || !b->aabbDirty) {
                continue;
            }
            b->aabbDirty = false;
            Settle(*b);
            if (b->inWorld) {
                world.updateSingleAabb(b->object.get());
            }
        }
        dirtyBodies.clear();
    }

    // Takes child `child` off the body's compound. Bullet moves the compound's last child into the
    // freed index; the body's shape list mirrors that move.
    void TakeOutChild(detail::BodySlot& b, uint32_t child) {
        b.compound->removeChildShapeByIndex(static_cast<int>(child));
        b.shapes[child] = b.shapes.back();
        b.shapes.pop_back();
        if (child < b.shapes.size()) {
            shapes.At(b.shapes[child]).child = child;
        }
    }

    // A body out of the Bullet world may still point at a shape just taken off it, which can be
    // freed before the body goes back in (AddToWorld gives it the shape it wants then, if any).
    static void ForgetShapeIfOut(detail::BodySlot& b) {
        if (!b.inWorld) {
            b.object->setCollisionShape(nullptr);
        }
    }

    // Re-evaluates the body's collision shape after its shape list changed.
    void ShapesChanged(uint32_t slot) {
        detail::BodySlot& b = bodies.At(slot);
        b.compoundDirty = true;
        btCollisionShape* wanted = WantedShape(b);
        if (!b.inWorld || wanted != b.object->getCollisionShape()) {
            AddToWorld(slot);
        } else {
            if (b.settings.kind == BodyKind::Dynamic) {
                Settle(b);
                float mass = detail::DynamicMass(b.settings);
                btVector3 inertia(0, 0, 0);
                wanted->calculateLocalInertia(mass, inertia);
                detail::SetMassProps(*b.object, mass, inertia);
            }
            // Cached pair algorithms notice the compound's new revision and rebuild their
            // children before their next use, so pairs need no cleaning (which would cost a
            // pass over every pair for each removed ball).
            MarkDirty(slot);
        }
    }

    void CollectTriggerPairs() {
        scratchPairs.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (a->hasContactResponse() && b->hasContactResponse()) {
                continue;
            }
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                if (pt.getDistance() > 0) {
                    continue;
                }
                ShapeId sa = ShapeOfHit(a, pt.m_index0);
                ShapeId sb = ShapeOfHit(b, pt.m_index1);
                if (sa.IsNull() || sb.IsNull()) {
                    continue;
                }
                uint64_t serA = shapes.At(sa.index).serial, serB = shapes.At(sb.index).serial;
                if (serB < serA) {
                    std::swap(serA, serB);
                    std::swap(sa, sb);
                }
                scratchPairs.push_back({serA, serB, sa, sb});
            }
        }
        std::sort(scratchPairs.begin(), scratchPairs.end());
        scratchPairs.erase(std::unique(scratchPairs.begin(), scratchPairs.end()), scratchPairs.end());
    }
};

} // namespace engine

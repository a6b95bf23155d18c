#include "engine/physics/PhysicsWorld.h"

#include "engine/object/detail/SlotPool.h"
#include "engine/physics/detail/BulletMemory.h"
#include "engine/physics/detail/ContactSolver.h"
#include "engine/physics/detail/Shapes.h"
#include "engine/physics/detail/SphereGroup.h"
#include "engine/physics/detail/SweptWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

namespace engine {

namespace {

btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
btTransform ToBt(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

constexpr float kFriction = 0.6f;
constexpr float kAngularDamping = 0.05f;
// Bullet's largest margin for a box (it rounds the box's edges by that much).
constexpr float kMaxBoxMargin = 0.04f;

bool IsIdentity(const btTransform& t) {
    return t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
}

// Bullet adds a gyroscopic term to every body's angular velocity each step. With the same inertia
// about every axis (a ball, or a cube) the term is zero, and Bullet would spend a quarter of a
// ball's own solver work computing the rounding of a zero: such bodies go without it.
void SetMassProps(btRigidBody& rb, btScalar mass, const btVector3& inertia) {
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    const bool isotropic = inertia.x() == inertia.y() && inertia.y() == inertia.z();
    const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    rb.setFlags(isotropic ? rb.getFlags() & ~gyroscopic : rb.getFlags() | gyroscopic);
}

btScalar SphereRadius(float radius) {
    return std::max(radius, 1e-4f);
}

// `marginShare`: the box's rounded margin as a share of its smallest half extent (Bullet keeps
// the outer size; a smaller margin gives sharper corners).
std::shared_ptr<detail::BoxShape> MakeBox(const Vec3& halfExtents, float marginShare = 0.1f) {
    Vec3 h = glm::max(halfExtents, Vec3(1e-4f));
    auto box = std::make_shared<detail::BoxShape>(halfExtents, ToBt(h));
    box->setMargin(std::min(kMaxBoxMargin, marginShare * std::min(h.x, std::min(h.y, h.z))));
    return box;
}

// A cast box is swept exactly, corners included.
constexpr float kCastMarginShare = 0.01f;

// Pairs of non-moving solid bodies (the balls of the enemies among themselves) never matter:
// keep them out of the pair cache entirely.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
            return false;
        }
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return !(a->isStaticObject() && b->isStaticObject() && a->hasContactResponse() &&
                 b->hasContactResponse());
    }
};

// Bullet cleans a removed object out of the pair cache with two passes over every pair. When many
// objects leave at once (the balls of a shot reaching the gun, an enemy's bodies), the world drops
// their pairs in one pass of its own and lets the cache skip those passes.
class BatchedPairCache : public btHashedOverlappingPairCache {
public:
    bool cleaned = false; // the proxies being removed have no pairs left
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (!cleaned) {
            btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
        }
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (!cleaned) {
            btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        }
    }
};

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

} // namespace

// The shape's pose is its compound child's transform, its size the Bullet shape's.
struct ShapeSlot {
    uint32_t body = 0;  // body slot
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
    std::vector<uint32_t> shapes;               // shape slots
};

struct PhysicsWorld::Impl {
    BulletScale scale; // first: the broadphase is made under it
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
    BatchedPairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    // Bullet's solver, with the rows of plain contact steps solved inline (bit for bit the same).
    detail::ContactSolver solver;
    detail::SweptWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;

    // A body's or shape's slot number is its handle's index; Bullet objects carry their body's in
    // their user index.
    detail::SlotPool<BodySlot, PhysicsBodyTag> bodies;
    // In blocks: no doubling slack, slots never move.
    detail::SlotPool<ShapeSlot, PhysicsShapeTag, detail::SlotGenerations, std::deque> shapes;
    std::vector<uint32_t> dirtyBodies;
    uint64_t nextSerial = 1;
    int triggerBodies = 0;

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
        const btScalar r = SphereRadius(radius);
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
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // A moved leaf is paired once a step, by one pass of the moving tree against both trees,
        // instead of a search of both trees for each leaf as it moves (the walking enemies' joints
        // and the gun's balls move every step).
        broadphase.m_deferedcollide = true;
        // Moving kinematic bodies are updated one by one when posed (see Flush).
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
    }

    ~Impl() {
        bodies.ForEach([&](BodyId, BodySlot& b) {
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
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> retiringPairs;

    // Moves the body's Bullet object (in the world) into `retired`, leaving the slot a fresh one
    // out of the world at the same pose and velocity.
    Retired& Retire(uint32_t slot) {
        BodySlot& b = bodies.At(slot);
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
        info.m_friction = kFriction;
        info.m_angularDamping = kAngularDamping;
        info.m_startWorldTransform = pose;
        auto object = std::make_unique<btRigidBody>(info);
        object->setUserIndex(static_cast<int>(slot));
        object->setUserIndex2(static_cast<int>(bodies.IdAt(slot).generation));
        return object;
    }

    void RemoveRetired() {
        if (retired.empty()) {
            return;
        }
        if (retired.size() > 1) {
            // One pass over the pairs for all of them, instead of two for each. A retired proxy is
            // known by its cleared filter (a live one always has its layer's group bit).
            auto retiring = [](const btBroadphaseProxy* p) {
                return p->m_collisionFilterGroup == 0 && p->m_collisionFilterMask == 0;
            };
            retiringPairs.clear();
            btBroadphasePairArray& pairs = pairCache.getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i) {
                if (retiring(pairs[i].m_pProxy0) || retiring(pairs[i].m_pProxy1)) {
                    retiringPairs.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
                }
            }
            for (const auto& [a, b] : retiringPairs) {
                pairCache.removeOverlappingPair(a, b, &dispatcher);
            }
            pairCache.cleaned = true;
        }
        for (Retired& r : retired) {
            world.removeRigidBody(r.object.get());
        }
        pairCache.cleaned = false;
        retired.clear();
    }

    BodySlot* Get(BodyId id) { return bodies.Get(id); }
    const BodySlot* Get(BodyId id) const { return bodies.Get(id); }
    ShapeSlot* Get(ShapeId id) { return shapes.Get(id); }
    const ShapeSlot* Get(ShapeId id) const { return shapes.Get(id); }

    BodyId IdOf(uint32_t slot) const { return bodies.IdAt(slot); }
    ShapeId ShapeIdOf(uint32_t slot) const { return shapes.IdAt(slot); }

    // The shape a hit names: a child of a compound, or the body's only shape.
    ShapeId ShapeOfHit(const btCollisionObject* obj, int childIndex) const {
        // A retired object's user index is -1, out of the pool's range.
        const BodySlot* body = bodies.LiveAt(static_cast<uint32_t>(obj->getUserIndex()));
        if (body == nullptr) {
            return {};
        }
        const BodySlot& b = *body;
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

    int Group(const BodySlot& b) const { return static_cast<int>(1u << b.settings.layer); }
    int Mask(const BodySlot& b) const { return static_cast<int>(layers.CollisionMask(b.settings.layer)); }

    btCollisionShape* WantedShape(const BodySlot& b) const {
        if (b.shapes.empty()) {
            return nullptr;
        }
        if (b.shapes.size() == 1 && !b.settings.compound && IsIdentity(b.compound->getChildTransform(0))) {
            return shapes.At(b.shapes[0]).shape.get();
        }
        return b.compound.get();
    }

    // Brings the compound's bounds up to date after its children changed, and gives back the
    // lists' growth.
    void Settle(BodySlot& b) {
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
        BodySlot& b = bodies.At(slot);
        if (!b.aabbDirty) {
            b.aabbDirty = true;
            dirtyBodies.push_back(slot);
        }
    }

    void RemoveFromWorld(BodySlot& b) {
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
        BodySlot& b = bodies.At(slot);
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
            float mass = std::max(b.settings.mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(mass, inertia);
            rb->setCollisionFlags(flags);
            SetMassProps(*rb, mass, inertia);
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
        BodySlot& b = bodies.At(slot);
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
            BodySlot* b = bodies.LiveAt(slot);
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

    // Re-evaluates the body's collision shape after its shape list changed.
    void ShapesChanged(uint32_t slot) {
        BodySlot& b = bodies.At(slot);
        b.compoundDirty = true;
        btCollisionShape* wanted = WantedShape(b);
        if (!b.inWorld || wanted != b.object->getCollisionShape()) {
            AddToWorld(slot);
        } else {
            if (b.settings.kind == BodyKind::Dynamic) {
                Settle(b);
                float mass = std::max(b.settings.mass, 1e-6f);
                btVector3 inertia(0, 0, 0);
                wanted->calculateLocalInertia(mass, inertia);
                SetMassProps(*b.object, mass, inertia);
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

PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers) : m_impl(std::make_unique<Impl>(layers)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetFixedDelta(float seconds) {
    if (seconds > 0.0f) {
        m_fixedDelta = seconds;
    }
}
Vec3 PhysicsWorld::Gravity() const {
    return FromBt(m_impl->world.getGravity());
}
void PhysicsWorld::SetGravity(const Vec3& g) {
    m_impl->world.setGravity(ToBt(g));
    m_impl->bodies.ForEach([&](BodyId, BodySlot& b) {
        if (b.settings.kind == BodyKind::Dynamic && b.settings.useGravity) {
            b.object->setGravity(ToBt(g));
        }
    });
}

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
    Impl::Retired* retired = nullptr;
    if (b->inWorld) {
        retired = &w.Retire(id.index);
        retired->compound = std::move(b->compound);
    }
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
    b->object->setInterpolationWorldTransform(t);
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
BodyKind PhysicsWorld::GetKind(BodyId id) const {
    const BodySlot* b = m_impl->Get(id);
    return b ? b->settings.kind : BodyKind::Kinematic;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodySlot* b = m_impl->Get(id);
    if (!b || !(mass > 0.0f)) {
        return;
    }
    b->settings.mass = mass;
    if (b->inWorld && b->settings.kind == BodyKind::Dynamic) {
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

bool PhysicsWorld::AwakePose(BodyId id, BodyPose& pose) const {
    const BodySlot* b = m_impl->Get(id);
    if (b == nullptr || !b->inWorld || b->settings.kind != BodyKind::Dynamic || !b->object->isActive()) {
        return false;
    }
    const btTransform& t = b->object->getWorldTransform();
    pose = {FromBt(t.getOrigin()), FromBt(t.getRotation())};
    return true;
}

void PhysicsWorld::AddForce(BodyId id, const Vec3& force, ForceMode mode) {
    BodySlot* b = m_impl->Get(id);
    if (!b || !b->inWorld || b->settings.kind != BodyKind::Dynamic) {
        return;
    }
    btRigidBody* rb = b->object.get();
    float mass = std::max(b->settings.mass, 1e-6f);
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

void PhysicsWorld::AddExplosionForce(BodyId id, float force, const Vec3& center, float radius,
                                     float upwardsModifier, ForceMode mode) {
    BodySlot* b = m_impl->Get(id);
    if (!b || !b->inWorld || b->settings.kind != BodyKind::Dynamic) {
        return;
    }
    Vec3 bodyCenter = FromBt(b->object->getCenterOfMassPosition());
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
    uint32_t bodySlot = s->body;
    BodySlot& b = w.bodies.At(bodySlot);
    uint32_t child = s->child;
    bool wasDirect = b.inWorld && b.object->getCollisionShape() == s->shape.get();
    if (wasDirect) {
        // The object goes with the shape it points at, out of the world at the next flush.
        w.Retire(bodySlot).shapes.push_back(std::move(s->shape));
    }
    // Bullet's compound moves its last child into the freed index; mirror it.
    b.compound->removeChildShapeByIndex(static_cast<int>(child));
    b.shapes[child] = b.shapes.back();
    b.shapes.pop_back();
    if (child < b.shapes.size()) {
        w.shapes.At(b.shapes[child]).child = child;
    }
    if (!b.inWorld) {
        b.object->setCollisionShape(nullptr);
    }
    s->shape.reset();
    w.shapes.Free(id);
    w.ShapesChanged(bodySlot);
}

bool PhysicsWorld::IsValid(ShapeId shape) const {
    return m_impl->Get(shape) != nullptr;
}
BodyId PhysicsWorld::BodyOf(ShapeId shape) const {
    const ShapeSlot* s = m_impl->Get(shape);
    return s ? m_impl->IdOf(s->body) : BodyId{};
}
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
    if (b.compound->getChildTransform(static_cast<int>(s->child)) == pose) {
        return;
    }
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
    if (b.inWorld && b.object->getCollisionShape() == s->shape.get()) {
        w.RemoveFromWorld(b);
    }
    s->shape = w.SphereOf(radius);
    b.compound->getChildList()[s->child].m_childShape = s->shape.get();
    if (!b.inWorld) {
        b.object->setCollisionShape(nullptr);
    }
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
    btTransform t = b.compound->getChildTransform(static_cast<int>(child));
    b.compound->removeChildShapeByIndex(static_cast<int>(child));
    b.shapes[child] = b.shapes.back();
    b.shapes.pop_back();
    if (child < b.shapes.size()) {
        w.shapes.At(b.shapes[child]).child = child;
    }
    s->shape = MakeBox(halfExtents);
    s->child = static_cast<uint32_t>(b.shapes.size());
    b.shapes.push_back(slot);
    b.compound->addChildShape(t, s->shape.get());
    if (!b.inWorld) {
        b.object->setCollisionShape(nullptr);
    }
    w.ShapesChanged(s->body);
}

void PhysicsWorld::Step() {
    Impl& w = *m_impl;
    w.Flush();
    w.world.stepSimulation(m_fixedDelta, 0, m_fixedDelta);
    m_triggerEntries.clear();
    if (w.triggerBodies > 0 || !w.overlapping.empty()) {
        w.CollectTriggerPairs();
        // Entries: pairs overlapping now that were not after the previous step (both sorted).
        size_t j = 0;
        for (const auto& p : w.scratchPairs) {
            while (j < w.overlapping.size() && w.overlapping[j] < p) {
                ++j;
            }
            if (j < w.overlapping.size() && w.overlapping[j] == p) {
                continue;
            }
            m_triggerEntries.push_back({p.a, p.b});
        }
        std::swap(w.overlapping, w.scratchPairs);
    }
}

namespace {

// Collects every hit of a sweep. Compounds are set aside and swept child by child afterwards
// (SweepCompound), because Bullet's own compound sweep tests every child whose AABB meets the
// whole swept volume's AABB, which for a long cast is most of them.
struct AllConvexHits : btCollisionWorld::ConvexResultCallback {
    uint32_t mask;
    struct Hit {
        const btCollisionObject* object;
        int child;
        float fraction;
        btVector3 point;
    };
    std::vector<Hit> hits;
    std::vector<const btCollisionObject*> compounds;
    int currentChild = -1;
    explicit AllConvexHits(uint32_t m) : mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) {
            return false;
        }
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getCollisionShape()->isCompound()) {
            const_cast<AllConvexHits*>(this)->compounds.push_back(obj);
            return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : currentChild;
        hits.push_back({r.m_hitCollisionObject, child, r.m_hitFraction, r.m_hitPointLocal});
        // Leave m_closestHitFraction at 1 so nothing farther along the path is culled.
        return m_closestHitFraction;
    }
};

// Slab test of the segment a..b against an AABB.
bool SegmentHitsAabb(const btVector3& a, const btVector3& b, const btVector3& mn, const btVector3& mx) {
    float t0 = 0.0f, t1 = 1.0f;
    btVector3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < mn[i] || a[i] > mx[i]) {
                return false;
            }
            continue;
        }
        float inv = 1.0f / d[i];
        float ta = (mn[i] - a[i]) * inv, tb = (mx[i] - a[i]) * inv;
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

void SweepCompound(const btConvexShape* cast, const btVector3& castHalf, const btTransform& from,
                   const btTransform& to, const btCollisionObject* obj, AllConvexHits& sweep) {
    auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
    const btTransform& world = obj->getWorldTransform();
    // Culling in the cast box's own frame: there the swept volume is the box moved along one
    // segment, so a child's bounding sphere grown onto the box is an exact slab test, without the
    // growth a rotated box's AABB brings (the enemies' joints all turn).
    const btMatrix3x3 toBox = from.getBasis().transpose();
    const btVector3 path = toBox * (to.getOrigin() - from.getOrigin());
    const btMatrix3x3 childToBox = toBox * world.getBasis();
    const btVector3 originInBox = toBox * (world.getOrigin() - from.getOrigin());
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        const btTransform& local = compound->getChildTransform(i);
        btScalar radius;
        btVector3 centre;
        if (child->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            radius = static_cast<const btSphereShape*>(child)->getRadius();
            centre = local.getOrigin();
        } else {
            btVector3 mn, mx;
            child->getAabb(local, mn, mx);
            centre = 0.5f * (mn + mx);
            radius = 0.5f * (mx - mn).length();
        }
        // Where the child is in the box's frame; it meets the sweep when the segment it draws
        // relative to the moving box enters the box grown by its radius.
        const btVector3 p = originInBox + childToBox * centre;
        const btVector3 grown = castHalf + btVector3(radius, radius, radius) * 1.001f;
        if (!SegmentHitsAabb(p, p - path, -grown, grown)) {
            continue;
        }
        sweep.currentChild = i;
        btCollisionWorld::objectQuerySingle(cast, from, to, const_cast<btCollisionObject*>(obj), child,
                                            world * local, sweep, 0.0f);
    }
    sweep.currentChild = -1;
}

struct AllContacts : btCollisionWorld::ContactResultCallback {
    uint32_t mask;
    const btCollisionObject* probe;
    struct Hit {
        const btCollisionObject* object;
        int child;
        btVector3 point;
    };
    std::vector<Hit> hits;
    AllContacts(uint32_t m, const btCollisionObject* p) : mask(m), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (w0->getCollisionObject() == probe) {
            hits.push_back({w1->getCollisionObject(), index1, cp.getPositionWorldOnB()});
        } else {
            hits.push_back({w0->getCollisionObject(), index0, cp.getPositionWorldOnA()});
        }
        return 0;
    }
};

} // namespace

std::vector<CastHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents,
                                              const Quat& orientation, const Vec3& direction,
                                              float maxDistance, uint32_t layerMask) {
    Impl& w = *m_impl;
    std::vector<CastHit> out;
    Vec3 dir = NormalizedOrZero(direction);
    if (layerMask == 0 || dir == Vec3(0.0f) || !(maxDistance >= 0.0f)) {
        return out;
    }
    w.Flush();
    auto box = MakeBox(halfExtents, kCastMarginShare);
    btTransform from = ToBt(center, orientation);
    btTransform to = ToBt(center + dir * maxDistance, orientation);

    // Shapes the box already overlaps at its start count as hits at distance 0.
    btCollisionObject probe;
    probe.setCollisionShape(box.get());
    probe.setWorldTransform(from);
    AllContacts start(layerMask, &probe);
    w.world.contactTest(&probe, start);

    AllConvexHits sweep(layerMask);
    if (maxDistance > 0.0f) {
        w.world.convexSweepTest(box.get(), from, to, sweep, 0.0f);
        for (const btCollisionObject* obj : sweep.compounds) {
            SweepCompound(box.get(), ToBt(glm::max(halfExtents, Vec3(1e-4f))), from, to, obj, sweep);
        }
    }

    struct Found {
        CastHit hit;
        uint64_t serial;
    };
    std::vector<Found> found;
    for (const auto& h : start.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back({{s, BodyOf(s), FromBt(h.point), 0.0f}, w.shapes.At(s.index).serial});
        }
    }
    for (const auto& h : sweep.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back(
                {{s, BodyOf(s), FromBt(h.point), h.fraction * maxDistance}, w.shapes.At(s.index).serial});
        }
    }
    // Nearest first, each shape once (its nearest hit); ties in creation order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
    });
    std::vector<uint64_t> seen;
    seen.reserve(found.size());
    for (const auto& f : found) {
        if (std::find(seen.begin(), seen.end(), f.serial) != seen.end()) {
            continue;
        }
        seen.push_back(f.serial);
        out.push_back(f.hit);
    }
    return out;
}

std::vector<ShapeId> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask) {
    Impl& w = *m_impl;
    std::vector<ShapeId> out;
    if (layerMask == 0 || !(radius > 0.0f)) {
        return out;
    }
    w.Flush();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(center, IdentityQuat()));
    AllContacts contacts(layerMask, &probe);
    w.world.contactTest(&probe, contacts);
    std::vector<std::pair<uint64_t, ShapeId>> found;
    for (const auto& h : contacts.hits) {
        ShapeId s = w.ShapeOfHit(h.object, h.child);
        if (!s.IsNull()) {
            found.push_back({w.shapes.At(s.index).serial, s});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < found.size(); ++i) {
        if (i == 0 || found[i].first != found[i - 1].first) {
            out.push_back(found[i].second);
        }
    }
    return out;
}

size_t PhysicsWorld::BodyCount() const {
    return m_impl->bodies.liveCount();
}
size_t PhysicsWorld::ShapeCount() const {
    return m_impl->shapes.liveCount();
}

} // namespace engine

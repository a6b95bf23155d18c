/*
 * Connects the collider and Rigidbody components, the layer lookups and the physics queries to the
 * PhysicsSystem of the current World. Components join and leave that system as they are enabled
 * and disabled, and the other calls look it up afresh each time, so without a World they do
 * nothing or give an empty result. Layer names go through one process-wide table, loaded on first
 * use unless SetTable filled it before. Layer names in prefab and scene files use the same table,
 * with the former names as a fallback.
 */
#include "engine/physics/Physics.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

constexpr const char* kLayerTablePath = "Config/PhysicsLayers";

// Both failure paths end in the built-in table, so the caller gets a usable table whatever the
// asset holds. Table() caches the result, which is why a bad file is logged once and not at every
// lookup.
PhysicsLayers LoadTable() {
    std::optional<std::string> text = Resources::ReadText(kLayerTablePath);
    if (!text) {
        Log::Warning("{}: missing; using the built-in layer table", kLayerTablePath);
        return PhysicsLayers::Default();
    }
    std::string error;
    std::vector<std::string> notes;
    std::optional<PhysicsLayers> layers = PhysicsLayers::FromJson(*text, &error, &notes);
    // The notes are logged before the result is checked, because FromJson can collect some and
    // still fail on a later entry.
    for (const std::string& note : notes) {
        Log::Warning("{}: {}", kLayerTablePath, note);
    }
    if (!layers) {
        Log::Warning("{}: {}; using the built-in layer table", kLayerTablePath, error);
        return PhysicsLayers::Default();
    }
    return *layers;
}

// A function-local static is built on the first call, so the table can be used during static
// initialisation too. Empty means not loaded yet.
std::optional<PhysicsLayers>& TableStorage() {
    static std::optional<PhysicsLayers> table;
    return table;
}

// Looked up on each call and not cached, since the current World can change or be absent. Callers
// must handle null.
PhysicsSystem* System() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<PhysicsSystem>() : nullptr;
}

// Prefab and scene files name layers; they resolve through this table.
int ResolveFileLayer(std::string_view name, std::string* note) {
    // The table's own names win over the former ones. If a project names layer 7 "Water", files
    // saying "Water" get 7 without a note; if no layer has that name, they get 4 and a note.
    const int layer = LayerMask::NameToLayer(name);
    if (layer >= 0) {
        return layer;
    }
    const int former = PhysicsLayers::FormerNameToLayer(name);
    if (former >= 0 && note != nullptr) {
        *note = "layer name \"" + std::string(name) + "\" is no longer used: it is layer " +
                std::to_string(former) + ", now named \"" + std::string(LayerMask::LayerToName(former)) +
                "\"";
    }
    return former;
}
// The comma expression installs the resolver during static initialisation; the bool exists only to
// give that call a place to run.
const bool s_layerResolver = (Resources::SetLayerResolver(&ResolveFileLayer), true);

// In the order of CollisionDetectionMode's values 0 to 3; a mode added or moved there must be
// added or moved here too.
const char* const kDetectionNames[] = {"Discrete", "Continuous", "ContinuousDynamic", "ContinuousAhead"};

} // namespace

// ---------------- LayerMask ----------------

const PhysicsLayers& LayerMask::Table() {
    auto& t = TableStorage();
    if (!t) {
        t = LoadTable();
    }
    return *t;
}

// Called before the first lookup, this keeps the asset from being read at all. It overwrites the
// table in place, so views from LayerToName must not be kept across it.
void LayerMask::SetTable(const PhysicsLayers& layers) {
    TableStorage() = layers;
}

int LayerMask::NameToLayer(std::string_view name) {
    return Table().NameToLayer(name);
}

std::string_view LayerMask::LayerToName(int layer) {
    return Table().LayerToName(layer);
}

// With the built-in table, {"Default", "UI"} gives bits 0 and 5, which is 33. The bits are
// gathered unsigned so that layer 31 can be set; the result is then negative as an int, and
// LayerMask's conversion to uint32_t restores the same bits.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer >= 0) {
            mask |= 1u << layer;
        }
    }
    return static_cast<int>(mask);
}

// ---------------- colliders ----------------

Rigidbody* Collider::attachedRigidbody() const {
    // Searched on every call, so it follows a Rigidbody being added or removed; only the
    // collider's own object is looked at, not its parents.
    return gameObject().GetComponent<Rigidbody>();
}

void Collider::Fields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger);
    v.Field("center", center);
}

// Safe to call from setters and file reads at any time: before the collider has joined there is
// nothing to update.
void Collider::FieldsChanged() {
    if (physicsSlot_ < 0) {
        return; // placed from its fields when it joins
    }
    if (PhysicsSystem* s = System()) {
        s->Changed(*this);
    }
}

void Collider::OnEnable() {
    if (PhysicsSystem* s = System()) {
        s->Add(*this);
    }
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = System()) {
        s->Remove(*this);
    }
}

// The base is visited first, so the shared fields come before the shape's own. An override that
// left out the base call would lose isTrigger and center.
void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("radius", radius);
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("size", size);
}

// ---------------- Rigidbody ----------------

void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass);
    v.Field("useGravity", useGravity);
    v.Field("isKinematic", isKinematic);
    v.Enum("collisionDetectionMode", collisionDetectionMode, kDetectionNames);
}

void Rigidbody::OnEnable() {
    if (PhysicsSystem* s = System()) {
        s->Add(*this);
    }
}

void Rigidbody::OnDisable() {
    if (PhysicsSystem* s = System()) {
        s->Remove(*this);
    }
}

// Without a physics system the force is dropped, not kept for later.
void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (PhysicsSystem* s = System()) {
        s->AddForce(*this, force, mode);
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (PhysicsSystem* s = System()) {
        s->AddExplosionForce(*this, explosionForce, explosionPosition, explosionRadius, upwardsModifier,
                             mode);
    }
}

// Reads from the simulated body and not from a field, so nothing is cached on the component; zero
// when there is no system.
Vec3 Rigidbody::velocity() const {
    PhysicsSystem* s = System();
    return s ? s->world().GetVelocity(s->BodyOf(*this)) : Vec3(0.0f);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (PhysicsSystem* s = System()) {
        s->world().SetVelocity(s->BodyOf(*this), v);
    }
}

bool Rigidbody::IsAwake() const {
    PhysicsSystem* s = System();
    return s && s->world().IsAwake(s->BodyOf(*this));
}

// ---------------- queries ----------------

std::vector<RaycastHit> Physics::BoxCastAll(const Vec3& center, const Vec3& halfExtents,
                                            const Quat& orientation, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask) {
    std::vector<RaycastHit> out;
    PhysicsSystem* s = System();
    if (s == nullptr) {
        return out;
    }
    // Sync must come before the query, so that the world is brought up to date with the components
    // first.
    s->Sync(false);
    // Hits keep the order the world returns, so nearest-first is decided there. A shape that no
    // longer maps to a collider is left out, so the list can be shorter than the world's.
    for (const CastHit& h :
         s->world().BoxCastAll(center, halfExtents, orientation, direction, maxDistance, layerMask)) {
        if (Collider* c = s->ColliderOf(h.shape)) {
            out.push_back({Ref<Collider>(c), c->gameObject(), c->transform(), h.point, h.distance});
        }
    }
    return out;
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask) {
    std::vector<Ref<Collider>> out;
    PhysicsSystem* s = System();
    if (s == nullptr) {
        return out;
    }
    s->Sync(false);
    // Creation order likewise comes from the world's result; this loop only turns shapes into
    // colliders and skips those without one.
    for (ShapeId shape : s->world().OverlapSphere(center, radius, layerMask)) {
        if (Collider* c = s->ColliderOf(shape)) {
            out.push_back(Ref<Collider>(c));
        }
    }
    return out;
}

// The pointer is borrowed from the current World's system, so fetch it again after a World change
// instead of storing it.
PhysicsWorld* Physics::GetWorld() {
    PhysicsSystem* s = System();
    return s ? &s->world() : nullptr;
}

ENGINE_REGISTER_COMPONENT(SphereCollider);
ENGINE_REGISTER_COMPONENT(BoxCollider);
ENGINE_REGISTER_COMPONENT(Rigidbody);

} // namespace engine

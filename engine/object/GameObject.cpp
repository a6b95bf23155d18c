/*
 * Turns the ids inside GameObject and Transform handles into records of the current World, then
 * reads or changes those records. The record is looked up afresh on each call, so a handle whose
 * target is gone yields a neutral value from a getter. Only local position, rotation and scale are
 * set here; the world matrix is a cache derived from them and the parent chain. World-space
 * setters therefore convert into the parent's space first, pose setters end in MarkDirty, and
 * world-space getters refresh the cache before reading it.
 */
#include "engine/object/GameObject.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/object/detail/WorldRecords.h"
#include "engine/services/Log.h"

namespace engine {
namespace {

// Getters return a reference, so their fallback must be a string that outlives the call.
const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}

// Null when there is no World or the id no longer matches a slot. A non-null result proves that a
// World exists, which is why callers may then use World::Current() without checking.
ObjectData* Get(ObjectId id) {
    World* w = World::CurrentOrNull();
    return w != nullptr ? detail::WorldRecords::Get(*w, id) : nullptr;
}

// For setters, where a lost change deserves a message; getters use Get and stay silent. A null
// handle or a missing World gives the same warning as a destroyed object.
ObjectData* GetOrWarn(ObjectId id, const char* what) {
    ObjectData* d = Get(id);
    if (d == nullptr) {
        Log::Warning("{} on a destroyed object", what);
    }
    return d;
}

// Needed by whatever reads node.world: through plain Get, the matrix could still be the one from
// before the last MarkDirty.
const ObjectData* Cached(ObjectId id) {
    ObjectData* d = Get(id);
    if (d != nullptr) {
        World::Current().UpdateWorldCache(*d);
    }
    return d;
}

} // namespace

// ---------------- GameObject ----------------

bool GameObject::IsAlive() const {
    return Get(id_) != nullptr;
}

const std::string& GameObject::name() const {
    const ObjectData* d = Get(id_);
    // The reference points into the World's shared name table, whose entry is erased when its last
    // bearer lets go of it. Copy the string if it must survive a rename or the object's
    // destruction.
    return d != nullptr ? World::Current().NameOf(*d) : EmptyString();
}

void GameObject::SetName(std::string name) const {
    if (ObjectData* d = GetOrWarn(id_, "SetName")) {
        World::Current().SetObjectName(*d, std::move(name));
    }
}

const std::string& GameObject::tag() const {
    const ObjectData* d = Get(id_);
    return d != nullptr ? World::Current().TagOf(*d) : EmptyString();
}

void GameObject::SetTag(std::string tag) const {
    if (ObjectData* d = GetOrWarn(id_, "SetTag")) {
        // The object stores only an index into the World's tag list. Index 0 is Untagged, which
        // InternTag also returns, with a warning, once the list is full.
        d->tagIndex = World::Current().InternTag(std::move(tag));
    }
}

bool GameObject::CompareTag(std::string_view tag) const {
    const ObjectData* d = Get(id_);
    // A dead handle matches no tag, not even the empty string that tag() returns for it.
    return d != nullptr && World::Current().TagOf(*d) == tag;
}

int GameObject::layer() const {
    const ObjectData* d = Get(id_);
    return d != nullptr ? d->layer : 0;
}

void GameObject::SetLayer(int layer) const {
    // Checked before the lookup, so a bad layer is reported as such even on a dead handle. 31 is
    // accepted; 32 leaves the old layer in place.
    if (layer < 0 || layer > 31) {
        Log::Warning("SetLayer: layer {} is outside 0..31", layer);
        return;
    }
    if (ObjectData* d = GetOrWarn(id_, "SetLayer")) {
        // Setting the layer it already has is not a change and must not be noted as one.
        if (d->layer != layer) {
            d->layer = layer;
            World::Current().NoteWatchedChange(*d, id_);
        }
    }
}

bool GameObject::activeSelf() const {
    const ObjectData* d = Get(id_);
    return d != nullptr && d->activeSelf;
}

bool GameObject::activeInHierarchy() const {
    const ObjectData* d = Get(id_);
    // Reads a stored flag instead of walking up the parents. An object with its own flag set under
    // an inactive parent gives true for activeSelf and false here.
    return d != nullptr && d->activeInHierarchy;
}

void GameObject::SetActive(bool active) const {
    if (World* w = World::CurrentOrNull()) {
        w->SetActive(id_, active);
    }
}

Transform GameObject::transform() const {
    // An object and its node share one id, so both handles go dead together and the conversion
    // needs no lookup.
    return Transform(id_);
}

Component* GameObject::AddComponentImpl(std::unique_ptr<Component> c) const {
    World* w = World::CurrentOrNull();
    if (w == nullptr) {
        return nullptr;
    }
    // The World looks the component up again by id after its creation callbacks have run, so use
    // this result, not a raw pointer taken before the call.
    return w->AddComponent(id_, std::move(c));
}

Component* GameObject::AddComponentByName(std::string_view typeName) const {
    // The component is made before the target is checked: on a dead object the World refuses it
    // and it is freed on return.
    std::unique_ptr<Component> c = ComponentRegistry::Create(typeName);
    if (c == nullptr) {
        Log::Warning("AddComponent: unknown component type {}", typeName);
        return nullptr;
    }
    return AddComponentImpl(std::move(c));
}

std::vector<Component*> GameObject::AllComponents() const {
    std::vector<Component*> out;
    if (const ObjectData* d = Get(id_)) {
        out.reserve(d->components.size());
        for (const auto& c : d->components) {
            // A component marked destroyed can still sit in the list, so it is filtered out here.
            // The pointers handed out stay owned by the object.
            if (!ComponentAccess::Destroyed(*c)) {
                out.push_back(c.get());
            }
        }
    }
    return out;
}

GameObject GameObject::Find(std::string_view name) {
    // The static searches have no handle to test and go straight to World::Current(), which
    // asserts that a World exists.
    return World::Current().Find(name);
}
GameObject GameObject::FindWithTag(std::string_view tag) {
    return World::Current().FindWithTag(tag);
}
std::vector<GameObject> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    return World::Current().FindAllWithTag(tag);
}

void Destroy(GameObject go, float delay) {
    if (World* w = World::CurrentOrNull()) {
        w->Destroy(go.id(), delay);
    }
}

void Destroy(Component* component) {
    World* w = World::CurrentOrNull();
    if (w != nullptr && component != nullptr) {
        w->DestroyComponent(*component);
    }
}

GameObject Instantiate(GameObject original, const Transform* parent, bool worldPositionStays) {
    // No parent is passed on as a null id, which is also what a pointer to a null handle gives.
    return World::Current().Instantiate(original, parent != nullptr ? parent->id() : ObjectId{},
                                        worldPositionStays);
}

void KeepAcrossLoads(GameObject go) {
    World::Current().KeepAcrossLoads(go.id());
}

// ---------------- Transform ----------------

bool Transform::IsAlive() const {
    return Get(id_) != nullptr;
}

Vec3 Transform::position() const {
    const ObjectData* d = Cached(id_);
    // Column 3 of the world matrix is its translation.
    return d != nullptr ? Vec3(d->node.world[3]) : Vec3(0.0f);
}

void Transform::SetPosition(const Vec3& p) const {
    ObjectData* d = GetOrWarn(id_, "SetPosition");
    if (d == nullptr) {
        return;
    }
    World& w = World::Current();
    // The parent's matrix must be current before it is inverted. With an unrotated parent at (10,
    // 0, 0) scaled by 2, a target of (14, 0, 0) is stored as local (2, 0, 0).
    if (const ObjectData* parent = detail::WorldRecords::Get(w, d->node.parent)) {
        w.UpdateWorldCache(*parent);
        d->node.localPosition = Vec3(glm::inverse(Mat4(parent->node.world)) * Vec4(p, 1.0f));
    } else {
        d->node.localPosition = p;
    }
    w.MarkDirty(id_);
}

Quat Transform::rotation() const {
    const ObjectData* d = Cached(id_);
    return d != nullptr ? World::Current().WorldRotation(*d) : IdentityQuat();
}

void Transform::SetRotation(const Quat& q) const {
    ObjectData* d = GetOrWarn(id_, "SetRotation");
    if (d == nullptr) {
        return;
    }
    World& w = World::Current();
    if (const ObjectData* parent = detail::WorldRecords::Get(w, d->node.parent)) {
        w.UpdateWorldCache(*parent);
        // World rotation is parent times local, so local is the inverse of the parent times q:
        // under a parent turned 90 degrees about Y, a target of 120 about Y is stored as 30.
        // Normalizing keeps rounding errors from building up.
        d->node.localRotation = glm::normalize(glm::inverse(w.WorldRotation(*parent)) * q);
    } else {
        d->node.localRotation = glm::normalize(q);
    }
    w.MarkDirty(id_);
}

Vec3 Transform::eulerAngles() const {
    // Derived from the quaternion, so the angles read back may differ from those set while meaning
    // the same rotation; setting 370 about one axis keeps only a turn of 10.
    return QuatToEuler(rotation());
}
void Transform::SetEulerAngles(const Vec3& degrees) const {
    SetRotation(EulerToQuat(degrees));
}

Vec3 Transform::localPosition() const {
    const ObjectData* d = Get(id_);
    return d != nullptr ? d->node.localPosition : Vec3(0.0f);
}

void Transform::SetLocalPosition(const Vec3& p) const {
    if (ObjectData* d = GetOrWarn(id_, "SetLocalPosition")) {
        d->node.localPosition = p;
        World::Current().MarkDirty(id_);
    }
}

Quat Transform::localRotation() const {
    const ObjectData* d = Get(id_);
    return d != nullptr ? d->node.localRotation : IdentityQuat();
}

void Transform::SetLocalRotation(const Quat& q) const {
    if (ObjectData* d = GetOrWarn(id_, "SetLocalRotation")) {
        d->node.localRotation = glm::normalize(q);
        World::Current().MarkDirty(id_);
    }
}

Vec3 Transform::localEulerAngles() const {
    return QuatToEuler(localRotation());
}
void Transform::SetLocalEulerAngles(const Vec3& degrees) const {
    SetLocalRotation(EulerToQuat(degrees));
}

Vec3 Transform::localScale() const {
    const ObjectData* d = Get(id_);
    // The neutral scale is one, not zero, so that code multiplying by it is unaffected.
    return d != nullptr ? d->node.localScale : Vec3(1.0f);
}

void Transform::SetLocalScale(const Vec3& s) const {
    if (ObjectData* d = GetOrWarn(id_, "SetLocalScale")) {
        d->node.localScale = s;
        World::Current().MarkDirty(id_);
    }
}

Vec3 Transform::lossyScale() const {
    const ObjectData* d = Cached(id_);
    if (d == nullptr) {
        return Vec3(1.0f);
    }
    // The first three columns are the object's axes in world space, and their lengths are the
    // scales. A length has no sign, so a mirrored scale of -2 reads as 2.
    return Vec3(glm::length(Vec3(d->node.world[0])), glm::length(Vec3(d->node.world[1])),
                glm::length(Vec3(d->node.world[2])));
}

Mat4 Transform::localToWorldMatrix() const {
    const ObjectData* d = Cached(id_);
    return d != nullptr ? Mat4(d->node.world) : Mat4(1.0f);
}

Transform Transform::parent() const {
    const ObjectData* d = Get(id_);
    // A root holds a null parent id, so the result tests false; loops that climb the hierarchy end
    // on that.
    return d != nullptr ? Transform(d->node.parent) : Transform();
}

void Transform::SetParent(Transform parent, bool worldPositionStays) const {
    if (World* w = World::CurrentOrNull()) {
        w->SetParent(id_, parent.id(), worldPositionStays);
    }
}

int Transform::childCount() const {
    const ObjectData* d = Get(id_);
    return d != nullptr ? static_cast<int>(d->children.size()) : 0;
}

Transform Transform::GetChild(int index) const {
    const ObjectData* d = Get(id_);
    // The sign is tested before the cast below, which would turn -1 into a huge index.
    if (d == nullptr || index < 0 || index >= static_cast<int>(d->children.size())) {
        return {};
    }
    return Transform(d->children[static_cast<size_t>(index)]);
}

Transform Transform::Find(std::string_view name) const {
    const ObjectData* d = Get(id_);
    if (d == nullptr) {
        return {};
    }
    World& w = World::Current();
    // Looks at direct children only and compares whole names, so a slash in the name is an
    // ordinary character and not a path.
    for (ObjectId k : d->children) {
        const ObjectData* kd = detail::WorldRecords::Get(w, k);
        if (kd != nullptr && World::Current().NameOf(*kd) == name) {
            return Transform(k);
        }
    }
    return {};
}

int Transform::GetSiblingIndex() const {
    const ObjectData* d = Get(id_);
    if (d == nullptr) {
        return -1;
    }
    World& w = World::Current();
    // A view of the World's own list, not a copy: nothing may add or remove siblings while it is
    // being scanned.
    std::span<const ObjectId> list;
    if (const ObjectData* p = detail::WorldRecords::Get(w, d->node.parent)) {
        list = p->children.span();
    } else if (SceneInfo* s = w.Scene(d->scene)) {
        list = s->roots;
    } else {
        // With neither a parent nor a scene there is no list to search, so the index is 0; -1 is
        // for a dead handle or an object absent from its list.
        return 0;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == id_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Transform::IsChildOf(Transform ancestor) const {
    // Starts at the object itself, so a live transform counts as a child of itself. The walk stops
    // at the first handle that is not alive, so a dead or null handle gives false even against an
    // equal one.
    for (Transform t = *this; t; t = t.parent()) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

std::vector<Transform> Transform::children() const {
    // A snapshot, so a caller can re-parent or destroy children while looping over it; with
    // GetChild the indices could shift underneath.
    std::vector<Transform> out;
    if (const ObjectData* d = Get(id_)) {
        for (ObjectId k : d->children) {
            out.emplace_back(k);
        }
    }
    return out;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    // The w of 1 lets the translation apply, and scale counts too. TransformDirection uses the
    // rotation alone, so it keeps the vector's length.
    return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    // Needs a matrix that can be inverted, so no axis may have a world scale of zero.
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(world, 1.0f));
}

Vec3 Transform::TransformDirection(const Vec3& local) const {
    return rotation() * local;
}
Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::Translate(const Vec3& delta, Space relativeTo) const {
    if (relativeTo == Space::Self) {
        // The delta is turned into the object's axes but not scaled: on an object scaled by 2, a
        // delta of (0, 0, 1) still moves it one world unit.
        SetPosition(position() + TransformDirection(delta));
    } else {
        SetPosition(position() + delta);
    }
}

void Transform::Rotate(const Vec3& eulerDegrees, Space relativeTo) const {
    const Quat r = EulerToQuat(eulerDegrees);
    if (relativeTo == Space::Self) {
        // The order of the product picks the axes: r on the right turns about the object's own
        // axes, r on the left, as below, about the world's.
        SetLocalRotation(localRotation() * r);
    } else {
        SetRotation(r * rotation());
    }
}

} // namespace engine

// Camera, Light and MeshRenderer: the scene side of rendering. No GL here.
#include <algorithm>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera);
ENGINE_REGISTER_COMPONENT(Light);
ENGINE_REGISTER_COMPONENT(MeshRenderer);

namespace {
constexpr const char* kMeshNames[] = {"Sphere", "Box", "Quad", "Plane", "Cylinder", "Asset"};
} // namespace

// ---------------- Camera ----------------

void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("backgroundColor", backgroundColor);
    v.Field("fitAspect", fitAspect);
    v.Field("narrowShift", narrowShift);
}

// Registration is what lets main() find the camera. With no current RenderSystem, enabling does
// nothing here.
void Camera::OnEnable() {
    if (auto* rs = RenderSystem::Current())
        rs->Register(this);
}

void Camera::OnDisable() {
    if (auto* rs = RenderSystem::Current())
        rs->Unregister(this);
}

// The first active camera tagged MainCamera wins, wherever it stands in the list; without one, the
// first active camera is used. Ids whose camera is gone resolve to null and are skipped.
Camera* Camera::main() {
    auto* rs = RenderSystem::Current();
    if (!rs)
        return nullptr;
    Camera* first = nullptr;
    for (ComponentId id : rs->cameras()) {
        auto* c = static_cast<Camera*>(Ref<Camera>::FromId(id).Get());
        if (!c || !c->isActiveAndEnabled())
            continue;
        if (c->gameObject().CompareTag("MainCamera"))
            return c;
        if (!first)
            first = c;
    }
    return first;
}

// A copy of the current state: moving the camera afterwards does not change a view already taken.
CameraView Camera::View() const {
    CameraView v;
    const Transform t = transform();
    v.position = t.position();
    v.rotation = t.rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.fitAspect = fitAspect;
    v.narrowShift = narrowShift;
    return v;
}

Ray Camera::ScreenPointToRay(const Vec2& pixel) const {
    // The engine:: prefix is needed because the member of the same name hides the free function.
    // The pixel is measured against the input system's current screen size.
    return engine::ScreenPointToRay(View(), pixel, Input::screenSize());
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return engine::WorldToScreenPoint(View(), world, Input::screenSize());
}

// ---------------- Light ----------------

void Light::Fields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("ambientColor", ambientColor);
}

void Light::OnEnable() {
    if (auto* rs = RenderSystem::Current())
        rs->Register(this);
}

void Light::OnDisable() {
    if (auto* rs = RenderSystem::Current())
        rs->Unregister(this);
}

DirectionalLight Light::AsDirectional() const {
    DirectionalLight d;
    d.direction = transform().forward();
    // Only rgb is passed on; the alpha of both colours is dropped.
    d.color = Vec3(color);
    d.intensity = intensity;
    d.ambient = Vec3(ambientColor);
    return d;
}

// ---------------- MeshRenderer ----------------

void MaterialSlot::Fields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("color", color);
    v.Field("baseMap", baseMap);
}

MaterialRef MeshRenderer::SharedMaterialFor(const MaterialSlot& slot) {
    // One material per distinct description, alive while some renderer uses it.
    struct Key {
        std::string name, baseMap;
        std::array<float, 4> color;
        bool operator<(const Key& o) const {
            return std::tie(name, baseMap, color) < std::tie(o.name, o.baseMap, o.color);
        }
    };
    // Weak pointers keep the cache from holding materials alive. The map's entries themselves stay
    // after their material has gone.
    static std::map<Key, std::weak_ptr<Material>> cache;
    const Key key{slot.name, slot.baseMap, {slot.color.x, slot.color.y, slot.color.z, slot.color.w}};
    // An entry whose material has died fails to lock and falls through to building a new one.
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto m = it->second.lock())
            return m;
    }
    auto m = std::make_shared<Material>(slot.name);
    m->SetColor("_Color", slot.color);
    if (!slot.baseMap.empty())
        m->SetTexture("_BaseMap", LoadTextureResource(slot.baseMap));
    // Assignment replaces an expired entry under the same key, where emplace would leave the dead
    // pointer in place.
    cache[key] = m;
    return m;
}

// The rarely used data (mesh path, loaded mesh, slots after the first) is allocated on first need.
// Readers test extra_ instead of calling this, so a plain renderer stays small.
MeshRenderer::Extra& MeshRenderer::MakeExtra() const {
    if (!extra_) {
        extra_ = std::make_unique<Extra>();
    }
    return *extra_;
}

const std::string& MeshRenderer::meshPath() const {
    // Gives the returned reference something lasting to point at when there is no Extra.
    static const std::string kNone;
    return extra_ ? extra_->meshPath : kNone;
}

void MeshRenderer::SetMeshPath(std::string path) {
    // Setting an empty path on a renderer without an Extra changes nothing, so it must not
    // allocate one.
    if (path.empty() && !extra_) {
        return;
    }
    MakeExtra().meshPath = std::move(path);
}

// Ownership bits start at bit 1 of flags_, because bit 0 is set by SetSharedMaterial when it adds
// slots: slot 2 is bit 3. Slots from kInlineOwnBits on use one byte each in ownLater, and a
// missing byte means the material is shared.
bool MeshRenderer::Owns(int i) const {
    if (i < kInlineOwnBits) {
        return (flags_ >> (1 + i)) & 1u;
    }
    const auto k = static_cast<size_t>(i - kInlineOwnBits);
    return extra_ && k < extra_->ownLater.size() && extra_->ownLater[k] != 0;
}

void MeshRenderer::SetOwns(int i, bool own) {
    if (i < kInlineOwnBits) {
        const auto bit = static_cast<std::uint8_t>(1u << (1 + i));
        flags_ = static_cast<std::uint8_t>(own ? flags_ | bit : flags_ & ~bit);
        return;
    }
    const auto k = static_cast<size_t>(i - kInlineOwnBits);
    // A missing entry already reads as not owned, so clearing it needs no storage.
    if (!own && (!extra_ || k >= extra_->ownLater.size())) {
        return;
    }
    Extra& e = MakeExtra();
    if (k >= e.ownLater.size()) {
        e.ownLater.resize(k + 1, 0);
    }
    e.ownLater[k] = own ? 1 : 0;
}

// Drops materials and ownership together, so that a later slot cannot inherit a stale bit. The
// mesh path and the loaded mesh in extra_ are kept.
void MeshRenderer::ClearSlots() {
    first_.reset();
    flags_ = 0;
    if (extra_) {
        extra_->more.clear();
        extra_->ownLater.clear();
    }
}

// Null means either an index out of range or a slot that holds no material.
MaterialRef MeshRenderer::sharedMaterial(int i) const {
    return i >= 0 && i < materialCount() ? Slot(i) : nullptr;
}

void MeshRenderer::SetSharedMaterial(int i, MaterialRef m) {
    if (i < 0)
        return;
    if (i >= materialCount()) {
        if (i > 0) {
            // Slot 0 lives in first_ and the rest in more, so index i needs i entries there.
            // Setting slot 3 on an empty renderer makes more three long and leaves slots 0 to 2
            // null.
            MakeExtra().more.resize(static_cast<size_t>(i));
        }
        flags_ |= 1u;
    }
    Slot(i) = std::move(m);
    // The new material is shared even if the slot held an own instance before, so the next
    // material(i) call makes a fresh one.
    SetOwns(i, false);
}

// Swaps the shared material for an own instance on first access, so that edits through the result
// stay with this renderer. Later calls return the same instance until the slot is set again. An
// empty slot gets a new default material.
MaterialRef MeshRenderer::material(int i) {
    if (i < 0 || i >= materialCount())
        return nullptr;
    MaterialRef& slot = Slot(i);
    if (!Owns(i)) {
        slot = slot ? slot->Instance() : std::make_shared<Material>("Default (Instance)");
        SetOwns(i, true);
    }
    return slot;
}

std::vector<MaterialRef> MeshRenderer::materials() {
    // Called for its side effect: afterwards each slot holds an own instance, and
    // sharedMaterials() returns those.
    for (int i = 0; i < materialCount(); ++i)
        material(i);
    return sharedMaterials();
}

std::vector<MaterialRef> MeshRenderer::sharedMaterials() const {
    std::vector<MaterialRef> all;
    all.reserve(static_cast<size_t>(materialCount()));
    for (int i = 0; i < materialCount(); ++i)
        all.push_back(Slot(i));
    return all;
}

MeshRef MeshRenderer::GetMesh() const {
    if (mesh != MeshKind::Asset)
        return Mesh::BuiltIn(mesh);
    if (!extra_ || extra_->meshPath.empty())
        return nullptr; // nothing asked for, nothing loaded
    // Looked up once per path, not every frame.
    if (extra_->meshPath != extra_->loadedPath) {
        extra_->loaded = LoadMeshResource(extra_->meshPath);
        // Recorded even when the load gave null, so a failed path is not tried again until the
        // path changes.
        extra_->loadedPath = extra_->meshPath;
    }
    return extra_->loaded;
}

Mat4 MeshRenderer::MeshToWorldMatrix() const {
    const Mat4 node = transform().localToWorldMatrix();
    // The scale is applied to the mesh before the node's own transform, so the node's position is
    // not scaled.
    return meshScale == 1.0f ? node : glm::scale(node, Vec3(meshScale));
}

std::vector<MaterialSlot> MeshRenderer::DescribeSlots() const {
    std::vector<MaterialSlot> slots;
    slots.reserve(static_cast<size_t>(materialCount()));
    for (int i = 0; i < materialCount(); ++i) {
        const MaterialRef& m = Slot(i);
        // An empty slot still adds a default description, which keeps list positions equal to slot
        // indices.
        MaterialSlot s;
        if (m) {
            s.name = m->name();
            s.color = m->MainColor();
            if (auto t = m->MainTexture())
                s.baseMap = t->Name();
        }
        slots.push_back(s);
    }
    return slots;
}

void MeshRenderer::Fields(FieldVisitor& v) {
    v.Enum("mesh", mesh, kMeshNames);
    v.Field("meshScale", meshScale);
    std::string path = meshPath();
    v.Field("meshPath", path);
    // The visitor works on a copy; the path is stored only if the visitor changed it.
    if (path != meshPath()) {
        SetMeshPath(std::move(path));
    }
    // The slots are described from the materials as they are now (so a dump shows what is drawn);
    // a loader that changes them gets the shared materials of its descriptions.
    std::vector<MaterialSlot> slots = DescribeSlots();
    const std::vector<MaterialSlot> before = slots;
    v.List("materials", slots);
    // Without this comparison a mere dump would replace own instances with shared materials.
    if (slots != before) {
        // Clearing first also removes surplus slots when the new list is shorter, such as three
        // materials becoming one.
        ClearSlots();
        for (size_t i = 0; i < slots.size(); ++i)
            SetSharedMaterial(static_cast<int>(i), SharedMaterialFor(slots[i]));
    }
}

void MeshRenderer::OnEnable() {
    if (auto* rs = RenderSystem::Current())
        rs->Register(this);
}

void MeshRenderer::OnDisable() {
    if (auto* rs = RenderSystem::Current())
        rs->Unregister(this);
}

} // namespace engine

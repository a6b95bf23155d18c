// Camera, Light and MeshRenderer: the scene side of rendering. No GL here.
#include <algorithm>
#include <map>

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

Camera::Camera(const Camera& other)
    : Component(other), fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane), backgroundColor(other.backgroundColor) {}

void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("backgroundColor", backgroundColor);
}

void Camera::OnEnable() {
    if (auto* rs = RenderSystem::Current())
        rs->Register(this);
}

void Camera::OnDisable() {
    if (auto* rs = RenderSystem::Current())
        rs->Unregister(this);
}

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

CameraView Camera::View() const {
    CameraView v;
    const Transform t = transform();
    v.position = t.position();
    v.rotation = t.rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    return v;
}

Ray Camera::ScreenPointToRay(const Vec2& pixel) const {
    return engine::ScreenPointToRay(View(), pixel, Input::screenSize());
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return engine::WorldToScreenPoint(View(), world, Input::screenSize());
}

// ---------------- Light ----------------

Light::Light(const Light& other)
    : Component(other), color(other.color), intensity(other.intensity), ambientColor(other.ambientColor) {}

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
    static std::map<Key, std::weak_ptr<Material>> cache;
    const Key key{slot.name, slot.baseMap, {slot.color.x, slot.color.y, slot.color.z, slot.color.w}};
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto m = it->second.lock())
            return m;
    }
    auto m = std::make_shared<Material>(slot.name);
    m->SetColor("_Color", slot.color);
    if (!slot.baseMap.empty())
        m->SetTexture("_BaseMap", LoadTextureResource(slot.baseMap));
    cache[key] = m;
    return m;
}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), mesh(other.mesh), meshPath(other.meshPath), materials_(other.materials_) {}

MaterialRef MeshRenderer::sharedMaterial(int i) const {
    return i >= 0 && i < materialCount() ? materials_[i] : nullptr;
}

void MeshRenderer::SetSharedMaterial(int i, MaterialRef m) {
    if (i < 0)
        return;
    if (i >= materialCount()) {
        materials_.resize(i + 1);
    }
    materials_[i] = std::move(m);
    if (static_cast<size_t>(i) < own_.size()) {
        own_[i] = 0;
    }
}

MaterialRef MeshRenderer::material(int i) {
    if (i < 0 || i >= materialCount())
        return nullptr;
    if (!Owns(i)) {
        materials_[i] =
            materials_[i] ? materials_[i]->Instance() : std::make_shared<Material>("Default (Instance)");
        if (own_.size() < materials_.size()) {
            own_.resize(materials_.size(), 0);
        }
        own_[i] = 1;
    }
    return materials_[i];
}

std::vector<MaterialRef> MeshRenderer::materials() {
    for (int i = 0; i < materialCount(); ++i)
        material(i);
    return materials_;
}

MeshRef MeshRenderer::GetMesh() const {
    if (mesh != MeshKind::Asset)
        return Mesh::BuiltIn(mesh);
    // Looked up once per path, not every frame.
    if (!assetMesh_) {
        if (meshPath.empty()) {
            return nullptr; // nothing asked for yet, nothing loaded
        }
        assetMesh_ = std::make_unique<AssetMesh>();
    }
    if (meshPath != assetMesh_->path) {
        assetMesh_->mesh = LoadMeshResource(meshPath);
        assetMesh_->path = meshPath;
    }
    return assetMesh_->mesh;
}

std::vector<MaterialSlot> MeshRenderer::DescribeSlots() const {
    std::vector<MaterialSlot> slots;
    for (const auto& m : materials_) {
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
    v.Field("meshPath", meshPath);
    // The slots are described from the materials as they are now (so a dump shows what is drawn);
    // a loader that changes them gets the shared materials of its descriptions.
    std::vector<MaterialSlot> slots = DescribeSlots();
    const std::vector<MaterialSlot> before = slots;
    v.List("materials", slots);
    if (slots != before) {
        materials_.clear();
        own_.clear();
        for (const auto& s : slots)
            materials_.push_back(SharedMaterialFor(s));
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

#pragma once
// Draws a mesh at its node with one material per slot. A sphere whose only material has no
// texture is a "ball": drawn as a sphere impostor, thousands in one draw call. A sphere with two
// slots is the head ball: slot 0's texture ("_BaseMap") is the face on its front (+Z) cap, slot
// 1's colour ("_Color") the rest.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

/// A material slot as stored in scene and prefab files: its colour and texture path. Slots with
/// the same values share one material across every file and clone (as a shared material asset).
struct MaterialSlot {
    std::string name = "Default";
    Color color{1.0f};
    std::string baseMap; ///< texture resource path ("Emoticon/1"), empty for none
    void Fields(FieldVisitor& v);
    bool operator==(const MaterialSlot&) const = default;
};

class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
public:
    MeshKind mesh = MeshKind::Sphere;
    std::string meshPath; ///< for MeshKind::Asset: an OBJ resource path

    MeshRenderer() = default;
    /// A copy (clone) draws with the same materials as the original, as shared ones.
    MeshRenderer(const MeshRenderer& other);

    int materialCount() const { return static_cast<int>(materials_.size()); }
    /// The material of slot i as it is shared with other renderers; null when out of range.
    MaterialRef sharedMaterial(int i = 0) const;
    /// Puts a (shared) material in slot i, growing the slot list as needed.
    void SetSharedMaterial(int i, MaterialRef m);
    /// This renderer's own instance of slot i's material, made on first access: changing it
    /// changes this renderer only. Null when out of range.
    MaterialRef material(int i = 0);
    /// Own instances of every slot.
    std::vector<MaterialRef> materials();
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }

    /// The mesh to draw (built-in or loaded), or null for a missing asset mesh.
    MeshRef GetMesh() const;

    void Fields(FieldVisitor& v) override;

    /// The shared material for a slot description (one per distinct description).
    static MaterialRef SharedMaterialFor(const MaterialSlot& slot);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    std::vector<MaterialSlot> DescribeSlots() const;
    int registryIndex_ = -1; // place in RenderSystem's list while enabled
    // The loaded asset mesh and the path it was loaded for; made on first use, as most renderers
    // (every ball) draw a built-in mesh and never need it.
    struct AssetMesh {
        std::string path;
        MeshRef mesh;
    };
    mutable std::unique_ptr<AssetMesh> assetMesh_;
    std::vector<MaterialRef> materials_;
    // Whether slot i holds this renderer's own instance; empty until the first one is made, shorter
    // than the slot list when the last slots are shared (a clone owns none).
    std::vector<uint8_t> own_;
    bool Owns(int i) const { return static_cast<size_t>(i) < own_.size() && own_[i] != 0; }
};

} // namespace engine

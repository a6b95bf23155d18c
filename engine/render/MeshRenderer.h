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
#include "engine/object/RuntimeOnly.h"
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
    // The members are laid out to fill the component's tail (one byte each for the mesh kind and
    // the slot flags) and no more than 64 bytes in all: there is one renderer a ball.
    MeshKind mesh = MeshKind::Sphere;

private:
    // Bit 0: there is a slot 0; bit 1 + i: slot i (i < kInlineOwnBits) holds this renderer's own
    // instance. Later slots note that in the extra record. A copy keeps bit 0 only: a clone draws
    // with the original's materials, as shared ones.
    class SlotFlags {
    public:
        SlotFlags() = default;
        SlotFlags(const SlotFlags& o) : bits_(static_cast<std::uint8_t>(o.bits_ & 1u)) {}
        SlotFlags& operator=(const SlotFlags& o) {
            bits_ = static_cast<std::uint8_t>(o.bits_ & 1u);
            return *this;
        }
        SlotFlags& operator=(std::uint8_t bits) {
            bits_ = bits;
            return *this;
        }
        operator std::uint8_t&() { return bits_; }
        operator std::uint8_t() const { return bits_; }

    private:
        std::uint8_t bits_ = 0;
    };
    SlotFlags flags_;

public:
    /// The mesh is drawn scaled by this about the node's origin, like a model importer's scale
    /// factor: a ball's node keeps unit scale (its collider and its tweens work in node units)
    /// while its sphere is sized here.
    float meshScale = 1.0f;

    MeshRenderer() = default;

    /// For MeshKind::Asset: the OBJ resource path; empty for none.
    const std::string& meshPath() const;
    void SetMeshPath(std::string path);

    int materialCount() const {
        return (flags_ & 1u) == 0 ? 0 : 1 + (extra_ ? static_cast<int>(extra_->more.size()) : 0);
    }
    /// The material of slot i as it is shared with other renderers; null when out of range.
    MaterialRef sharedMaterial(int i = 0) const;
    /// Puts a (shared) material in slot i, growing the slot list as needed.
    void SetSharedMaterial(int i, MaterialRef m);
    /// This renderer's own instance of slot i's material, made on first access: changing it
    /// changes this renderer only. Null when out of range.
    MaterialRef material(int i = 0);
    /// Own instances of every slot.
    std::vector<MaterialRef> materials();
    std::vector<MaterialRef> sharedMaterials() const;

    /// The mesh to draw (built-in or loaded), or null for a missing asset mesh.
    MeshRef GetMesh() const;
    /// Where the mesh is drawn: the node's local-to-world matrix scaled by meshScale.
    Mat4 MeshToWorldMatrix() const;

    void Fields(FieldVisitor& v) override;

    /// The shared material for a slot description (one per distinct description).
    static MaterialRef SharedMaterialFor(const MaterialSlot& slot);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;
    std::vector<MaterialSlot> DescribeSlots() const;
    MaterialRef& Slot(int i) { return i == 0 ? first_ : extra_->more[i - 1]; }
    const MaterialRef& Slot(int i) const { return i == 0 ? first_ : extra_->more[i - 1]; }
    bool Owns(int i) const;
    void SetOwns(int i, bool own);
    void ClearSlots();
    struct Extra;
    Extra& MakeExtra() const;

    static constexpr int kInlineOwnBits = 7;
    RuntimeOnly<int, -1> registryIndex_; // place in RenderSystem's list while enabled
    // Most renderers (every ball) have one material slot and draw a built-in mesh: that slot is
    // kept here, and the rest (further slots, the asset mesh path and the mesh loaded for it)
    // only in a record made when first needed.
    MaterialRef first_;
    struct Extra {
        std::vector<MaterialRef> more;      // slots 1 and up
        std::vector<std::uint8_t> ownLater; // own flags of slots kInlineOwnBits and up
        std::string meshPath;
        std::string loadedPath; // the path `loaded` was loaded for; empty for none yet
        MeshRef loaded;
    };
    // The extra record; a copy takes the original's slots (to share), mesh path and loaded mesh,
    // not its own-instance flags.
    class ExtraRecord {
    public:
        ExtraRecord() = default;
        ExtraRecord(const ExtraRecord& o) : record_(CopyShared(o.record_.get())) {}
        ExtraRecord& operator=(const ExtraRecord& o) {
            if (this != &o)
                record_ = CopyShared(o.record_.get());
            return *this;
        }
        ExtraRecord& operator=(std::unique_ptr<Extra> record) {
            record_ = std::move(record);
            return *this;
        }
        Extra* operator->() const { return record_.get(); }
        Extra& operator*() const { return *record_; }
        explicit operator bool() const { return record_ != nullptr; }

    private:
        static std::unique_ptr<Extra> CopyShared(const Extra* e) {
            if (e == nullptr)
                return nullptr;
            auto copy = std::make_unique<Extra>(*e);
            copy->ownLater.clear();
            return copy;
        }
        std::unique_ptr<Extra> record_;
    };
    mutable ExtraRecord extra_;
};

} // namespace engine

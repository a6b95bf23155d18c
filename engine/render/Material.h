#pragma once
// Materials: named colour and texture properties ("_Color", "_BaseColor", "_BaseMap"). Shared and
// counted: every renderer that was given the same material draws with it, so changing a shared
// material changes them all; MeshRenderer::material(i) makes a renderer's own instance instead.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    explicit Material(std::string name = "Default");

    /// A copy with every property, named "<name> (Instance)".
    std::shared_ptr<Material> Instance() const;

    void SetColor(std::string_view property, const Color& color);
    /// The colour property, or white when it was never set.
    Color GetColor(std::string_view property) const;
    bool HasColor(std::string_view property) const;
    void SetTexture(std::string_view property, TextureRef texture);
    /// The texture property, or null.
    TextureRef GetTexture(std::string_view property) const;

    /// The colour the renderer shows: "_Color" or "_BaseColor", whichever was set last (games
    /// written for either convention work), white when neither was.
    Color MainColor() const;
    /// "_BaseMap" (or "_MainTex"), whichever was set last; null when neither was.
    TextureRef MainTexture() const;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    /// Bumped on every change (caches compare it).
    std::uint32_t version() const { return version_; }

private:
    struct ColorProp {
        Color value{1.0f};
        std::uint64_t order = 0;
    };
    struct TextureProp {
        TextureRef value;
        std::uint64_t order = 0;
    };
    std::string name_;
    std::map<std::string, ColorProp, std::less<>> colors_;
    std::map<std::string, TextureProp, std::less<>> textures_;
    std::uint64_t nextOrder_ = 1;
    std::uint32_t version_ = 0;
};

using MaterialRef = std::shared_ptr<Material>;

} // namespace engine

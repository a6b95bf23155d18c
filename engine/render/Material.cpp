/*
 * Stores named colours and textures, each stamped from one counter that grows on every write. The
 * main colour and main texture getters compare those stamps to choose between two accepted names,
 * and the version number grows with each write, even of an equal value.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string name) : name_(std::move(name)) {}

// Stamps and counters are copied too, so the instance picks the same main colour and texture as
// its source.
std::shared_ptr<Material> Material::Instance() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name_ = name_ + " (Instance)";
    return copy;
}

void Material::SetColor(std::string_view property, const Color& color) {
    auto it = colors_.find(property);
    if (it == colors_.end())
        it = colors_.emplace(std::string(property), ColorProp{}).first;
    // On a new material, setting "_Color", "_BaseColor" and "_Color" again leaves stamps 3 and 2,
    // so MainColor returns "_Color".
    it->second = {color, nextOrder_++};
    ++version_;
}

Color Material::GetColor(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color(1.0f) : it->second.value;
}

bool Material::HasColor(std::string_view property) const {
    return colors_.find(property) != colors_.end();
}

void Material::SetTexture(std::string_view property, TextureRef texture) {
    auto it = textures_.find(property);
    if (it == textures_.end())
        it = textures_.emplace(std::string(property), TextureProp{}).first;
    it->second = {std::move(texture), nextOrder_++};
    ++version_;
}

TextureRef Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.value;
}

Color Material::MainColor() const {
    const ColorProp* best = nullptr;
    for (const char* name : {"_Color", "_BaseColor"}) {
        auto it = colors_.find(name);
        if (it != colors_.end() && (!best || it->second.order > best->order))
            best = &it->second;
    }
    return best ? best->value : Color(1.0f);
}

TextureRef Material::MainTexture() const {
    const TextureProp* best = nullptr;
    for (const char* name : {"_BaseMap", "_MainTex"}) {
        auto it = textures_.find(name);
        // A null texture set last still wins, and the result is then null even if the other name
        // holds one.
        if (it != textures_.end() && (!best || it->second.order > best->order))
            best = &it->second;
    }
    return best ? best->value : nullptr;
}

} // namespace engine

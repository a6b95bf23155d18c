#include "engine/render/Texture.h"

#include "engine/render/detail/ResourceId.h"

namespace engine {

Texture::Texture(Image image, std::string name)
    : image_(std::move(image)), name_(std::move(name)), id_(detail::NextResourceId()) {}

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path) {
    auto image = LoadPngFile(path);
    if (!image)
        return nullptr;
    return std::make_shared<Texture>(std::move(*image), path);
}

std::shared_ptr<Texture> Texture::FromPngBytes(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto image = DecodePng(bytes, name);
    if (!image)
        return nullptr;
    return std::make_shared<Texture>(std::move(*image), name);
}

void Texture::SetImage(Image image) {
    image_ = std::move(image);
    ++version_;
}

} // namespace engine

#include "engine/render/Texture.h"

#include "engine/render/detail/ResourceId.h"
#include "engine/services/Log.h"

namespace engine {

Texture::Texture(Image image, std::string name)
    : image_(std::move(image)), name_(std::move(name)), id_(detail::NextResourceId()), width_(image_.width),
      height_(image_.height), decoded_(true) {}

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path) {
    auto image = LoadPngFile(path);
    if (!image)
        return nullptr;
    return std::make_shared<Texture>(std::move(*image), path);
}

std::shared_ptr<Texture> Texture::FromPngBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                               const std::string& label) {
    // Decoded once to check the whole file now (a broken picture is reported when it is loaded,
    // not when it is first drawn), then only the file's bytes are kept.
    std::optional<Image> image = DecodePng(bytes, label.empty() ? name : label);
    if (!image)
        return nullptr;
    auto texture = std::make_shared<Texture>(Image{}, name);
    texture->width_ = image->width;
    texture->height_ = image->height;
    texture->png_.assign(bytes.begin(), bytes.end());
    texture->decoded_ = false;
    return texture;
}

void Texture::Decode() const {
    if (decoded_)
        return;
    decoded_ = true;
    std::optional<Image> image = DecodePng(png_, name_);
    if (image && image->width == width_ && image->height == height_) {
        image_ = std::move(*image);
        return;
    }
    // The bytes decoded when they were loaded, so this takes a fault in memory: drawn blank, and
    // not tried again.
    if (image) {
        Log::Warning("{}: picture decodes to another size than when it was loaded", name_);
    }
    image_ = Image{};
    png_.clear();
}

const Image& Texture::GetImage() const {
    Decode();
    kept_ = true;
    return image_;
}

void Texture::UsePixelsOnce(const std::function<void(const Image&)>& use) const {
    Decode();
    use(image_);
    if (!kept_ && !png_.empty()) {
        image_ = Image{};
        decoded_ = false;
    }
}

void Texture::SetImage(Image image) {
    image_ = std::move(image);
    width_ = image_.width;
    height_ = image_.height;
    decoded_ = true;
    png_.clear();
    png_.shrink_to_fit();
    ++version_;
}

} // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace engine {

/// A picture used by materials and UI images. Shared and counted (std::shared_ptr): the renderer
/// keeps its GPU copy only while some owner still holds the texture.
class Texture {
public:
    explicit Texture(Image image, std::string name = {});

    /// Loads a PNG file; null (and one log line naming the file) when it is missing or broken.
    static std::shared_ptr<Texture> LoadPng(const std::string& path);
    /// Decodes PNG bytes; `name` is used for the log line and Name().
    static std::shared_ptr<Texture> FromPngBytes(std::span<const std::uint8_t> bytes,
                                                 const std::string& name);

    const Image& GetImage() const { return image_; }
    /// Replaces the pixels; the renderer uploads them again on its next frame.
    void SetImage(Image image);
    int Width() const { return image_.width; }
    int Height() const { return image_.height; }
    const std::string& Name() const { return name_; }
    /// Unique for the whole run; the renderer's GPU cache key.
    std::uint64_t Id() const { return id_; }
    /// Bumped by every SetImage.
    std::uint32_t Version() const { return version_; }

private:
    Image image_;
    std::string name_;
    std::uint64_t id_;
    std::uint32_t version_ = 0;
};

using TextureRef = std::shared_ptr<const Texture>;

} // namespace engine

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace engine {

/// A picture used by materials and UI images. Shared and counted (std::shared_ptr): the renderer
/// keeps its GPU copy only while some owner still holds the texture.
///
/// A texture loaded from a PNG keeps the file's bytes and decodes its pixels only when they are
/// first needed (the renderer's upload, or GetImage()): a headless run never holds them. Pixels
/// decoded for an upload alone are released again once uploaded. Like the rest of the scene, a
/// texture is used from the engine's one thread.
class Texture {
public:
    explicit Texture(Image image, std::string name = {});

    /// Loads a PNG file; null (and one log line naming the file) when it is missing or broken.
    static std::shared_ptr<Texture> LoadPng(const std::string& path);
    /// Checks PNG bytes (a full decode) and keeps them; the pixels are decoded again when first
    /// needed. `name` is Name(); `label` names the picture in log lines (the name when empty).
    /// Null, and one log line, when the bytes are not a readable picture.
    static std::shared_ptr<Texture> FromPngBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                                 const std::string& label = {});

    /// The pixels, decoded now if they are not in memory; they stay in memory from then on.
    const Image& GetImage() const;
    /// Replaces the pixels; the renderer uploads them again on its next frame.
    void SetImage(Image image);
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return name_; }
    /// Unique for the whole run; the renderer's GPU cache key.
    std::uint64_t Id() const { return id_; }
    /// Bumped by every SetImage.
    std::uint32_t Version() const { return version_; }

    /// Whether the decoded pixels are held in memory now.
    bool PixelsInMemory() const { return decoded_; }
    /// Calls `use` with the pixels for a one-off use (an upload to the GPU): decoded if they are
    /// not in memory, and released afterwards when they can be decoded again from the file's
    /// bytes and nothing has asked for them through GetImage(). A picture that no longer decodes
    /// is passed as an empty image (and logged once).
    void UsePixelsOnce(const std::function<void(const Image&)>& use) const;

private:
    void Decode() const;

    mutable Image image_;
    // The PNG file the pixels come from, while they can be decoded again from it.
    mutable std::vector<std::uint8_t> png_;
    std::string name_;
    std::uint64_t id_;
    std::uint32_t version_ = 0;
    int width_ = 0, height_ = 0;
    mutable bool decoded_ = false;
    mutable bool kept_ = false; // asked for through GetImage(): kept in memory
};

using TextureRef = std::shared_ptr<const Texture>;

} // namespace engine

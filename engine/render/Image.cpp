#include "engine/render/Image.h"

#include <fstream>
#include <iterator>
#include <limits>

#include <spdlog/fmt/fmt.h>

#include "engine/services/Log.h"

// The only translation unit that carries the stb_image and stb_image_write code.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {
// Larger pictures are refused: no texture of this game comes near it, and it bounds the memory a
// hostile file can make us allocate.
constexpr int kMaxSide = 8192;
} // namespace

Image::Image(int w, int h, glm::u8vec4 fill) : width(w), height(h) {
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.x;
        rgba[i + 1] = fill.y;
        rgba[i + 2] = fill.z;
        rgba[i + 3] = fill.w;
    }
}

glm::u8vec4 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Image::Set(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    rgba[i] = c.x;
    rgba[i + 1] = c.y;
    rgba[i + 2] = c.z;
    rgba[i + 3] = c.w;
}

void Image::FlipRows() {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + y * row, rgba.begin() + (y + 1) * row,
                         rgba.begin() + (height - 1 - y) * row);
    }
}

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Log::Warning(fmt::format("{}: file too large for a picture", name));
        return std::nullopt;
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp)) {
        Log::Warning(fmt::format("{}: not a readable PNG picture ({})", name, stbi_failure_reason()));
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        Log::Warning(fmt::format("{}: picture size {}x{} is out of range (1..{})", name, w, h, kMaxSide));
        return std::nullopt;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!pixels) {
        Log::Warning(fmt::format("{}: broken PNG picture ({})", name, stbi_failure_reason()));
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

std::optional<Image> LoadPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning(fmt::format("{}: cannot open picture file", path));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePng(bytes, path);
}

bool SavePngFile(const Image& image, const std::string& path) {
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        Log::Warning(fmt::format("{}: no picture to write", path));
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        Log::Warning(fmt::format("{}: cannot write PNG file", path));
        return false;
    }
    return true;
}

} // namespace engine

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {

/// An RGBA8 picture in memory, rows stored top row first (the order PNG files use).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; ///< width * height * 4 bytes

    Image() = default;
    Image(int w, int h, glm::u8vec4 fill = {0, 0, 0, 0});

    bool Empty() const { return width <= 0 || height <= 0; }
    /// The pixel at column x, row y counted from the top. Out of range gives transparent black.
    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, glm::u8vec4 c);
    /// The pixel at (x, y) with y counted from the BOTTOM row, as screen positions are.
    glm::u8vec4 AtScreen(int x, int y) const { return At(x, height - 1 - y); }
    void FlipRows();
};

/// Decodes PNG bytes. `name` only labels the log line. Returns nothing (and logs "name: problem")
/// when the bytes are not a readable picture.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name);
/// Reads and decodes a PNG file; nothing (and a log line) when it is missing or broken.
std::optional<Image> LoadPngFile(const std::string& path);
/// Writes the image as PNG; false (and a log line) when the file cannot be written.
bool SavePngFile(const Image& image, const std::string& path);

} // namespace engine

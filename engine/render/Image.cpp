/*
 * Turns PNG data into 8-bit RGBA pictures and back. LoadPngFile reads a file up to a size cap and
 * passes it to DecodePng, which checks the byte count, the chunk layout and the declared size
 * before stb_image runs. SavePngFile encodes in memory first and then writes the result in one go.
 * Failures are logged under the picture's name or path and returned as nullopt or false.
 */
#include "engine/render/Image.h"

#include <algorithm>
#include <cctype>

#include <spdlog/fmt/fmt.h>

#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"
#include "engine/services/FileWrite.h"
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

// The bytes are widened to unsigned before shifting, because a byte of 0x80 or more shifted by 24
// would not fit a signed int. 00 00 01 00 gives 256.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Walks the PNG's chunks before the decoder sees the bytes: the decoder trusts chunk lengths
// (0x80000000 ends it without a reason) and copies from a null buffer for an empty first IDAT.
// Empty when the layout is sound, else the problem; `width`/`height` come from the header.
std::string CheckPngLayout(std::span<const std::uint8_t> bytes, std::int64_t& width, std::int64_t& height) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        return "not a PNG picture (no PNG signature)";
    }
    std::size_t at = 8;
    bool first = true;
    std::size_t imageData = 0;
    while (true) {
        // A chunk takes 12 bytes besides its data: length, type and checksum, four each. The
        // subtraction cannot wrap, because the length check below keeps at within the file.
        if (bytes.size() - at < 12) {
            return "broken PNG picture (it ends inside a chunk)";
        }
        const std::uint32_t length = ReadBigEndian32(&bytes[at]);
        std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        for (char& c : type) {
            // The name goes into a log line: letters only.
            if (!std::isalpha(static_cast<unsigned char>(c))) {
                // A name altered here matches none of the types tested below, so the chunk is
                // stepped over like other unneeded ones.
                c = '?';
            }
        }
        // Comparing with what is left avoids a sum that could overflow. In a 100-byte file, a
        // chunk at 33 may claim at most 55 bytes.
        if (length > 0x7fffffffu || length > bytes.size() - at - 12) {
            return fmt::format("broken PNG picture (chunk {} claims {} bytes, more than the file holds)",
                               type, length);
        }
        const std::uint8_t* data = &bytes[at + 8];
        if (first) {
            // Requiring 13 bytes also guarantees that the two four-byte sides read next lie inside
            // the chunk.
            if (type != "IHDR" || length != 13) {
                return "broken PNG picture (it does not start with a header chunk)";
            }
            // The 64-bit result keeps a side of 0x80000000 or more positive, so the caller's upper
            // limit catches it.
            width = ReadBigEndian32(data);
            height = ReadBigEndian32(data + 4);
            first = false;
        } else if (type == "IDAT") {
            if (length == 0) {
                return "broken PNG picture (an empty IDAT chunk)";
            }
            imageData += length;
        } else if (type == "IEND") {
            // The end chunk is the only way out of the loop without an error; bytes after it are
            // not looked at.
            break;
        }
        // The checksum is stepped over here, not compared.
        at += 12 + length;
    }
    if (imageData == 0) {
        return "broken PNG picture (no image data)";
    }
    return {};
}

// The decoder's own reason, which it does not always give.
const char* DecoderReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "no reason given";
}

} // namespace

Image::Image(int w, int h, glm::u8vec4 fill) : width(w), height(h) {
    // Widening w first makes the whole product size_t, where int could overflow.
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.x;
        rgba[i + 1] = fill.y;
        rgba[i + 2] = fill.z;
        rgba[i + 3] = fill.w;
    }
}

glm::u8vec4 Image::At(int x, int y) const {
    // Reading outside the picture gives transparent black, and Set ignores writes there, so
    // callers may run over the edges.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    // Rows lie one after another with no padding: in a picture 10 wide, x = 3, y = 2 starts at
    // byte 92.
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
    // Each row in the first half trades places with its mirror; with an odd height the middle row
    // stays put.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + y * row, rgba.begin() + (y + 1) * row,
                         rgba.begin() + (height - 1 - y) * row);
    }
}

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() > limits::kMaxPngBytes) {
        Log::Warning(fmt::format("{}: picture file too large ({} bytes, more than {})", name, bytes.size(),
                                 limits::kMaxPngBytes));
        return std::nullopt;
    }
    std::int64_t side[2] = {0, 0};
    if (const std::string problem = CheckPngLayout(bytes, side[0], side[1]); !problem.empty()) {
        Log::Warning(fmt::format("{}: {}", name, problem));
        return std::nullopt;
    }
    // The size comes from the header, so a small file that declares a huge picture is refused
    // before pixels are allocated.
    if (side[0] > limits::kMaxPictureSide || side[1] > limits::kMaxPictureSide) {
        Log::Warning(fmt::format("{}: picture too large ({}x{}, more than {} a side)", name, side[0], side[1],
                                 limits::kMaxPictureSide));
        return std::nullopt;
    }
    if (side[0] <= 0 || side[1] <= 0) {
        Log::Warning(fmt::format("{}: picture size {}x{} is empty", name, side[0], side[1]));
        return std::nullopt;
    }
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file stores; comp only receives the file's own
    // channel count.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!pixels) {
        Log::Warning(fmt::format("{}: broken PNG picture ({})", name, DecoderReason()));
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    // The pixels belong to stb, so they are copied before being freed.
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

std::optional<Image> LoadPngFile(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = ReadFileCapped(path, limits::kMaxPngBytes, error);
    if (!text) {
        // These strings must match the wording of ReadFileCapped exactly; other errors are logged
        // as they come.
        if (error == "cannot be read" || error == "no such file") {
            Log::Warning("{}: cannot open picture file", path);
        } else {
            Log::Warning("{}: picture file {}", path, error);
        }
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
    // The span borrows from text, which lives until the decoder has returned its own copy.
    return DecodePng(std::span<const std::uint8_t>(data, text->size()), path);
}

bool SavePngFile(const Image& image, const std::string& path) {
    // The encoder reads width * height * 4 bytes, so a buffer of another size must not reach it.
    if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        Log::Warning(fmt::format("{}: no picture to write", path));
        return false;
    }
    std::string bytes;
    // stb takes a plain function pointer, so the lambda captures nothing and gets the string
    // through context. Each call adds to the end.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4)) {
        Log::Warning(fmt::format("{}: cannot make the PNG picture", path));
        return false;
    }
    // Reached only with a complete encoding, so a failed one leaves the file at path untouched. An
    // empty reason means success.
    if (const std::string why = WriteFileWhole(path, bytes); !why.empty()) {
        Log::Warning(fmt::format("{}: cannot write the PNG file: {}", path, why));
        return false;
    }
    return true;
}

} // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Image.h"

namespace engine {

/// Decodes one UTF-8 code point from `text` at `pos` and advances `pos`. Malformed bytes give
/// U+FFFD and advance by one byte, so any input terminates.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

/// A TrueType font with glyphs rasterised on demand, at any pixel size, into one coverage atlas.
/// Works without a GPU (measuring text for layout runs headless); the renderer uploads the atlas
/// when its Version() changes.
class Font {
public:
    /// One rasterised glyph. Box offsets are in pixels from the pen on the baseline, y up.
    struct Glyph {
        glm::vec2 boxMin{0};
        glm::vec2 boxMax{0};
        glm::vec4 uv{0}; ///< atlas u0, v0 (top), u1, v1 (bottom)
        float advance = 0;
    };

    /// Loads a .ttf file; null and a log line when it is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path);
    /// DejaVu Sans from the system fonts, loaded once; null when it is not installed.
    static std::shared_ptr<Font> Default();
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Width in pixels of the widest line of `utf8` at `pixelSize` (the em size in pixels).
    float MeasureText(std::string_view utf8, float pixelSize) const;
    /// Distance from the baseline up to the top of tall glyphs / down to the bottom of descenders
    /// (positive numbers), and the baseline-to-baseline distance.
    float Ascent(float pixelSize) const;
    float Descent(float pixelSize) const;
    float LineHeight(float pixelSize) const;
    /// Kerning in pixels between two code points.
    float Kerning(char32_t a, char32_t b, float pixelSize) const;

    /// The glyph of `codepoint` at `pixelSize` (rounded to whole pixels), rasterising it on first use.
    /// If the atlas is full it is cleared and Version() changes; glyphs fetched before that are stale.
    Glyph GetGlyph(char32_t codepoint, float pixelSize);
    /// A fully covered texel of the atlas: solid rectangles drawn with it batch with text.
    glm::vec2 WhiteUv() const;

    const Image& Atlas() const { return atlas_; }
    std::uint32_t Version() const { return version_; }
    /// Bumped only when the atlas is cleared (all earlier glyph coordinates are stale).
    std::uint32_t AtlasGeneration() const { return generation_; }
    std::uint64_t Id() const { return id_; }
    const std::string& Name() const { return name_; }

private:
    Font();
    void ResetAtlas();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::uint64_t id_;
    Image atlas_; ///< coverage in every channel's alpha; rgb white
    std::uint32_t version_ = 0;
    std::uint32_t generation_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

} // namespace engine

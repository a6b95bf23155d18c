/*
 * Decodes UTF-8, measures text and rasterises glyphs with stb_truetype into one atlas of fixed
 * size. Load reads the file into memory and prepares the metrics and an empty atlas. Measuring
 * uses metrics alone, while GetGlyph draws missing glyphs into shelves, filled left to right and
 * stacked downwards, and caches them by code point and size. When the shelves run out the atlas is
 * cleared, and the version and generation counters tell callers what has become stale.
 */
#include "engine/render/Font.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include <spdlog/fmt/fmt.h>

#include "engine/services/Log.h"

// The only translation unit that carries the stb_truetype code, kept to itself: Debian's Dear ImGui
// calls the stb_truetype of the shared libstb together with that library's rectangle packer, and
// an exported copy here (packing with its own simpler packer) would take those calls over.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/render/detail/ResourceId.h"

namespace engine {

// Needs pos < text.size(), since the first byte is read unchecked. The lead byte gives the number
// of continuation bytes, and each adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC and moves pos by
// 3.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    constexpr char32_t kBad = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++pos;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++pos;
        return kBad;
    }
    // The last byte needed is at pos + extra. A sequence cut off by the end of the text counts as
    // bad.
    if (pos + extra >= text.size()) {
        ++pos;
        return kBad;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char cc = byte(pos + i);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a valid character that starts at the offending
            // byte is still decoded.
            ++pos;
            return kBad;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // kMin holds the smallest value that needs each length: C0 80 decodes to 0, below 0x80, and is
    // refused.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kBad;
    }
    pos += extra + 1;
    return cp;
}

namespace {
constexpr int kAtlasSize = 1024;
// The empty texel between glyphs keeps linear filtering from picking up a neighbour.
constexpr int kPad = 1;
constexpr int kMaxPixelSize = 256;
} // namespace

// info points into data, so data must keep its buffer unchanged for as long as the font is used.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    float ScaleFor(float px) const { return stbtt_ScaleForMappingEmToPixels(&info, px); }
};

Font::Font() : impl_(std::make_unique<Impl>()), id_(detail::NextResourceId()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning(fmt::format("{}: cannot open font file", path));
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->name_ = path;
    auto& impl = *font->impl_;
    impl.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Files under 12 bytes are turned away before stb reads the header.
    const int offset = impl.data.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl.data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) {
        Log::Warning(fmt::format("{}: not a TrueType font", path));
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl.info, &impl.ascent, &impl.descent, &impl.lineGap);
    font->ResetAtlas();
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // The result is kept even when it is null, so a missing font is looked for once per process.
    static const std::shared_ptr<Font> font = Load(kDefaultPath);
    return font;
}

void Font::ResetAtlas() {
    // Transparent texels are white too, so filtering at glyph edges changes coverage and not
    // colour.
    atlas_ = Image(kAtlasSize, kAtlasSize, {255, 255, 255, 0});
    // A solid 4x4 block at the corner for WhiteUv.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            atlas_.Set(x, y, {255, 255, 255, 255});
    glyphs_.clear();
    // Glyphs start to the right of the solid block, and a shelf height of 4 keeps the next shelf
    // below it.
    shelfX_ = 4 + kPad;
    shelfY_ = 0;
    shelfH_ = 4;
    ++version_;
    ++generation_;
}

glm::vec2 Font::WhiteUv() const {
    // The centre of the 4x4 block, so filtered samples see covered texels only.
    return {2.0f / kAtlasSize, 2.0f / kAtlasSize};
}

float Font::Ascent(float px) const {
    return impl_->ascent * impl_->ScaleFor(px);
}
float Font::Descent(float px) const {
    // The font stores descent as a negative number below the baseline.
    return -impl_->descent * impl_->ScaleFor(px);
}
float Font::LineHeight(float px) const {
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->ScaleFor(px);
}

float Font::Kerning(char32_t a, char32_t b, float px) const {
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) *
           impl_->ScaleFor(px);
}

// Uses the exact pixelSize, without the rounding in GetGlyph. Kerning does not reach across a line
// break, because prev is reset there.
float Font::MeasureText(std::string_view utf8, float pixelSize) const {
    const float scale = impl_->ScaleFor(pixelSize);
    float widest = 0, pen = 0;
    char32_t prev = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, pos);
        if (cp == '\n') {
            widest = std::max(widest, pen);
            pen = 0;
            prev = 0;
            continue;
        }
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &lsb);
        if (prev)
            pen += Kerning(prev, cp, pixelSize);
        pen += advance * scale;
        prev = cp;
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, pen);
}

Font::Glyph Font::GetGlyph(char32_t codepoint, float pixelSize) {
    const int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, kMaxPixelSize);
    // The size is at most 256 and fits the low 16 bits: 'A' at 16 pixels is 0x410010.
    const std::uint64_t key = (static_cast<std::uint64_t>(codepoint) << 16) | static_cast<std::uint64_t>(px);
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second;

    const float scale = impl_->ScaleFor(static_cast<float>(px));
    Glyph g;
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(codepoint), &advance, &lsb);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(codepoint), scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // A space has an empty box: it skips the drawing and is cached with its advance and a zero
    // quad. So is a glyph too large for the atlas.
    if (w > 0 && h > 0 && w + 2 * kPad < kAtlasSize && h + 2 * kPad < kAtlasSize) {
        if (shelfX_ + w + kPad > kAtlasSize) {
            shelfX_ = kPad;
            shelfY_ += shelfH_ + kPad;
            shelfH_ = 0;
        }
        if (shelfY_ + h + kPad > kAtlasSize) {
            // Full: start over. Callers building a frame notice the version change and rebuild.
            ResetAtlas();
            // The reset emptied the cache and the shelves, so this call draws the glyph into a
            // fresh atlas.
            return GetGlyph(codepoint, pixelSize);
        }
        std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * h);
        stbtt_MakeCodepointBitmap(&impl_->info, bitmap.data(), w, h, w, scale, scale,
                                  static_cast<int>(codepoint));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                atlas_.Set(shelfX_ + x, shelfY_ + y,
                           {255, 255, 255, bitmap[static_cast<std::size_t>(y) * w + x]});
        // stb's box is y-down from the baseline; ours is y-up.
        g.boxMin = {static_cast<float>(x0), static_cast<float>(-y1)};
        // The signs flip and the ends swap: y0 = -10 and y1 = 2 become a box from -2 to 10.
        g.boxMax = {static_cast<float>(x1), static_cast<float>(-y0)};
        const float inv = 1.0f / kAtlasSize;
        g.uv = {shelfX_ * inv, shelfY_ * inv, (shelfX_ + w) * inv, (shelfY_ + h) * inv};
        shelfX_ += w + kPad;
        shelfH_ = std::max(shelfH_, h);
        // The pixels changed, so the version moves; earlier coordinates still hold, so the
        // generation does not.
        ++version_;
    }
    return glyphs_.emplace(key, g).first->second;
}

} // namespace engine

/*
 * Checks the way from bytes to glyphs: decoding UTF-8, then measuring text and rasterising glyphs
 * with the default font, and last the loading of files that hold no font. Glyphs enter the atlas
 * when first asked for, so a changed Version means new atlas contents, and a changed
 * AtlasGeneration means the atlas was started over.
 */
#include <gtest/gtest.h>

#include "engine/render/Font.h"

namespace engine {
namespace {

TEST(Utf8Test, DecodesAndRejectsByTable) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> expect;
    };
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\xFFa" would be read as one escape, not as a byte and the letter a.
    const Case cases[] = {
        {"Az", {U'A', U'z'}},
        {"\xC3\xA9", {0xE9}},                           // é
        {"\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}}, // Chinese
        {"\xF0\x9F\x98\x80", {0x1F600}},                // emoji, four bytes
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                 // overlong '/'
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},     // a UTF-16 surrogate
        {"\xE4\xB8", {0xFFFD, 0xFFFD}},                 // cut short at the end
        {"\xFF"
         "a",
         {0xFFFD, U'a'}},
        {"\xE4"
         "a",
         {0xFFFD, U'a'}}, // continuation byte missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<char32_t> got;
        // DecodeUtf8 moves pos itself, and must do so on bad input too or this loop would not end.
        // A bad byte costs one step: E4 followed by 'a' gives U+FFFD, then 'a' is decoded on its
        // own.
        for (std::size_t pos = 0; pos < c.bytes.size();)
            got.push_back(DecodeUtf8(c.bytes, pos));
        EXPECT_EQ(got, c.expect);
    }
}

class FontTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, so the tests use font without a null check.
    void SetUp() override {
        font = Font::Default();
        if (!font)
            GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    std::shared_ptr<Font> font;
};

TEST_F(FontTest, WidthAddsAdvancesAndKerningAndScalesWithSize) {
    const float a = font->MeasureText("A", 32), v = font->MeasureText("V", 32);
    EXPECT_GT(a, 10.0f);
    EXPECT_NEAR(font->MeasureText("AV", 32), a + v + font->Kerning(U'A', U'V', 32), 1e-3f);
    EXPECT_NEAR(font->MeasureText("Hello", 48), font->MeasureText("Hello", 24) * 2.0f, 1e-2f);
    // The widest line counts, not the sum of lines.
    EXPECT_NEAR(font->MeasureText("Hello\nHi", 24), font->MeasureText("Hello", 24), 1e-3f);
    EXPECT_EQ(font->MeasureText("", 24), 0.0f);
    EXPECT_GT(font->Ascent(24), font->Descent(24));
    EXPECT_GT(font->LineHeight(24), font->Ascent(24));
}

TEST_F(FontTest, GlyphsAreRasterisedOnceAndSitOnTheBaseline) {
    // The next check needs a glyph this font has not drawn yet: an earlier request for 'g' at 40
    // would leave the version as it is.
    const auto before = font->Version();
    const Font::Glyph g = font->GetGlyph(U'g', 40);
    EXPECT_GT(font->Version(), before);
    const auto after = font->Version();
    const Font::Glyph again = font->GetGlyph(U'g', 40.2f); // same whole pixel size
    EXPECT_EQ(font->Version(), after);
    EXPECT_EQ(again.uv, g.uv);
    // 'g' has a descender: its box goes below the baseline (y up), 'T' sits on it.
    EXPECT_LT(g.boxMin.y, -2.0f);
    EXPECT_GE(font->GetGlyph(U'T', 40).boxMin.y, -1.0f);
    // The atlas really holds coverage at the glyph's place.
    const auto& atlas = font->Atlas();
    // uv holds the glyph's left, top, right and bottom as fractions of the atlas, so multiplying
    // by its size gives texels. Coverage is in the alpha channel.
    int covered = 0;
    for (int y = static_cast<int>(g.uv.y * atlas.height); y < static_cast<int>(g.uv.w * atlas.height); ++y)
        for (int x = static_cast<int>(g.uv.x * atlas.width); x < static_cast<int>(g.uv.z * atlas.width); ++x)
            covered += atlas.At(x, y).w > 128;
    EXPECT_GT(covered, 20);
    const glm::vec2 white = font->WhiteUv();
    EXPECT_EQ(atlas.At(static_cast<int>(white.x * atlas.width), static_cast<int>(white.y * atlas.height)).w,
              255);
}

TEST_F(FontTest, FillingTheAtlasStartsItOverInsteadOfFailing) {
    auto own = Font::Load(Font::kDefaultPath);
    ASSERT_TRUE(own);
    // The loop stops after the size at which the generation changes. Its limit, 52 sizes of 26
    // letters, is there so that a font that never starts over fails the check below instead of
    // running on.
    const auto generation = own->AtlasGeneration();
    // Large CJK-free glyphs at many sizes overflow a 1024 x 1024 atlas.
    for (int px = 100; px < 256 && own->AtlasGeneration() == generation; px += 3)
        for (char32_t c = U'A'; c <= U'Z'; ++c)
            own->GetGlyph(c, static_cast<float>(px));
    EXPECT_NE(own->AtlasGeneration(), generation);
    EXPECT_GT(own->GetGlyph(U'Q', 120).uv.z, 0.0f);
}

TEST(FontLoadTest, MissingOrBrokenFontsGiveNull) {
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    // This file exists and can be opened, but holds the process's command line, so it tests the
    // parsing where the path above tests the opening.
    EXPECT_EQ(Font::Load("/proc/self/cmdline"), nullptr);
}

} // namespace
} // namespace engine

/*
 * Checks pictures on their way from PNG bytes to textures: pixels and row order survive a round
 * trip, broken input gives null and one log line, and decoded pixels stay in memory only where
 * needed. A texture made from PNG bytes can decode them again, so it drops its pixels after an
 * upload until someone asks for the image; pixels set from memory have no other source and stay.
 * Textures loaded by resource path are also remembered, whether the load worked or not.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/render/Image.h"
#include "engine/render/RenderResources.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

namespace engine {
namespace {

// The process id in the name keeps test processes that run at the same time from writing over each
// other's files. Within one process, the same name gives the same path.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

using testing_support::LogCapture;

TEST(ImageTest, PngRoundTripKeepsPixelsAndRowOrder) {
    // Only two opposite corners differ from the fill, so swapped rows or columns would show in the
    // comparison.
    Image img(3, 2, {0, 0, 0, 255});
    img.Set(0, 0, {255, 0, 0, 255}); // top-left
    img.Set(2, 1, {0, 0, 255, 128}); // bottom-right
    const std::string path = TempPath("roundtrip.png");
    ASSERT_TRUE(SavePngFile(img, path));
    const auto back = LoadPngFile(path);
    // Removed before the result is checked, since a failing ASSERT leaves the test at once and
    // would leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, img.rgba);
    EXPECT_EQ(back->AtScreen(2, 0), glm::u8vec4(0, 0, 255, 128)); // bottom row, counted from below
}

TEST(ImageTest, FlipRowsSwapsTopAndBottom) {
    Image img(1, 3);
    img.Set(0, 0, {1, 1, 1, 1});
    img.Set(0, 2, {3, 3, 3, 3});
    img.FlipRows();
    EXPECT_EQ(img.At(0, 0), glm::u8vec4(3));
    EXPECT_EQ(img.At(0, 2), glm::u8vec4(1));
    EXPECT_EQ(img.At(5, 5), glm::u8vec4(0)); // out of range reads as transparent
}

TEST(ImageTest, BrokenPicturesLoadAsMissingWithOneLineNamingTheFile) {
    const std::string path = TempPath("broken.png");
    // The first eight bytes are the true PNG signature, so the file gets past a look at its start
    // and fails later. The stream is a temporary: it closes at the end of this statement, so the
    // text is on disk before the load.
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n this is not the rest of a PNG";
    const std::vector<std::uint8_t> empty;
    {
        LogCapture log;
        EXPECT_FALSE(LoadPngFile(path));
        ASSERT_EQ(log.lines().size(), 1u);
        // rfind with position 0 can only match at the very start, so a result of 0 means that the
        // line begins with the path.
        EXPECT_EQ(log.lines()[0].text.rfind(path + ": ", 0), 0u) << log.lines()[0].text;
    }
    {
        LogCapture log;
        EXPECT_EQ(Texture::LoadPng(path + ".missing"), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, path + ".missing: cannot open picture file");
    }
    {
        LogCapture log;
        // There is no file here, so the name passed in is what the log line has to start with.
        EXPECT_EQ(Texture::FromPngBytes(empty, "Emoticon/9"), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text.rfind("Emoticon/9: ", 0), 0u);
    }
    std::filesystem::remove(path);
}

TEST(ImageTest, TheShippedFacesLoad) {
    for (const char* name : {"1", "2"}) {
        SCOPED_TRACE(name);
        const auto tex =
            Texture::LoadPng(std::string(PRISMGUN_DEFAULT_ASSETS) + "/Emoticon/" + name + ".png");
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->Width(), tex->Height());
        // Transparent corners (the ball colour shows), opaque features somewhere.
        const auto& img = tex->GetImage();
        EXPECT_EQ(img.At(0, 0).w, 0);
        int opaque = 0;
        // Starts at byte 3 and steps by 4, which visits the alpha of each RGBA pixel.
        for (std::size_t i = 3; i < img.rgba.size(); i += 4)
            opaque += img.rgba[i] == 255;
        EXPECT_GT(opaque, 500);
    }
}

// The bytes of a PNG file of `img`.
std::vector<std::uint8_t> PngBytes(const Image& img) {
    const std::string path = TempPath("bytes.png");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(SavePngFile(img, path));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a vector.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST(TextureTest, PngPixelsAreDecodedWhenNeededAndKeptOnlyWhileSomethingReadsThem) {
    Image img(4, 2, {10, 20, 30, 255});
    img.Set(3, 1, {200, 0, 0, 128});
    const std::vector<std::uint8_t> png = PngBytes(img);
    const auto tex = Texture::FromPngBytes(png, "Pic");
    ASSERT_TRUE(tex);
    EXPECT_FALSE(tex->PixelsInMemory()) << "checked, not kept";
    EXPECT_EQ(tex->Width(), 4);
    EXPECT_EQ(tex->Height(), 2);
    EXPECT_EQ(tex->Name(), "Pic");
    // An upload decodes them and lets them go again, every time.
    for (int upload = 0; upload < 2; ++upload) {
        std::vector<std::uint8_t> seen;
        // The callback copies the pixels, as the texture lets go of its image once the call is
        // over.
        tex->UsePixelsOnce([&](const Image& pixels) { seen = pixels.rgba; });
        EXPECT_EQ(seen, img.rgba);
        EXPECT_FALSE(tex->PixelsInMemory());
    }
    // A reader of the pixels keeps them.
    EXPECT_EQ(tex->GetImage().rgba, img.rgba);
    // An upload after GetImage must not drop the pixels, or the reader would lose the image it
    // asked to keep.
    tex->UsePixelsOnce([](const Image&) {});
    EXPECT_TRUE(tex->PixelsInMemory());
    EXPECT_EQ(tex->GetImage().At(3, 1), glm::u8vec4(200, 0, 0, 128));

    // Pixels made in memory cannot be decoded again: an upload keeps them, also after SetImage
    // on a texture that came from a file.
    Texture made(Image(2, 2, {1, 2, 3, 4}));
    const auto fromFile = Texture::FromPngBytes(png, "Pic");
    // From here on the PNG bytes no longer describe the texture: decoding them again would bring
    // back the 4 x 2 picture in place of this 3 x 3 one.
    fromFile->SetImage(Image(3, 3, {5, 6, 7, 8}));
    EXPECT_EQ(fromFile->Width(), 3);
    for (const Texture* t : {&made, fromFile.get()}) {
        int uploads = 0;
        // Counts only calls that are given real pixels, so an empty image would leave the count at
        // 0.
        t->UsePixelsOnce([&](const Image& pixels) { uploads += !pixels.Empty(); });
        EXPECT_EQ(uploads, 1);
        EXPECT_TRUE(t->PixelsInMemory());
    }
    EXPECT_EQ(fromFile->GetImage().At(2, 2), glm::u8vec4(5, 6, 7, 8));
}

TEST(TextureTest, StoredTexturesAreCheckedWhenLoadedAndDecodedOnlyWhenDrawn) {
    testing_support::TempAssets assets;
    const std::vector<std::uint8_t> good = PngBytes(Image(2, 2, {0, 255, 0, 255}));
    assets.Write("Faces/Good.png", std::string(good.begin(), good.end()));
    // A PNG whose chunks are sound but whose image data is not: only a full decode finds it.
    std::vector<std::uint8_t> bad = good;
    // Walks the chunks, starting after the 8-byte signature. Each has a 4-byte big-endian length,
    // a 4-byte type, its data and a 4-byte checksum, hence 12 plus the length: IHDR with 13 data
    // bytes at 8 puts the next chunk at 33. The first byte is widened before the shift because a
    // shift by 24 could overflow an int.
    for (std::size_t i = 8; i + 8 < bad.size();
         i += 12 + ((std::size_t{bad[i]} << 24) | (bad[i + 1] << 16) | (bad[i + 2] << 8) | bad[i + 3])) {
        // The data starts at i + 8, so the byte flipped is the second one of the image data.
        // Lengths and types are untouched, and the walk still finds the next chunk.
        if (std::string(reinterpret_cast<const char*>(&bad[i + 4]), 4) == "IDAT")
            bad[i + 9] ^= 0xff;
    }
    assets.Write("Faces/Bad.png", std::string(bad.begin(), bad.end()));
    assets.Write("Faces/Text.png", "not a picture");
    LogCapture log;
    const TextureRef tex = LoadTextureResource("Faces/Good");
    ASSERT_TRUE(tex);
    EXPECT_FALSE(tex->PixelsInMemory());
    EXPECT_EQ(tex->Name(), "Faces/Good");
    EXPECT_EQ(tex->Width(), 2);
    EXPECT_EQ(LoadTextureResource("Faces/Good"), tex) << "read once";
    EXPECT_TRUE(log.lines().empty());
    for (const char* path : {"Faces/Bad", "Faces/Text"}) {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_EQ(LoadTextureResource(path), nullptr);
        // The second request gives null again but must not log again, so a failed load is
        // remembered just as a good one is.
        EXPECT_EQ(LoadTextureResource(path), nullptr);
        ASSERT_EQ(log.lines().size(), 1u) << "one line, when loaded";
        EXPECT_EQ(log.lines()[0].text.rfind(std::string(path) + ".png: ", 0), 0u) << log.lines()[0].text;
    }
}

TEST(TextureTest, IdsAreUniqueAndSetImageBumpsTheVersion) {
    Texture a(Image(2, 2)), b(Image(2, 2));
    EXPECT_NE(a.Id(), b.Id());
    // The id tells textures apart, while the version tells one texture's contents apart: code that
    // holds a copy of the pixels has to compare both to know whether it is still current.
    const auto v = a.Version();
    a.SetImage(Image(4, 4));
    EXPECT_NE(a.Version(), v);
    EXPECT_EQ(a.Width(), 4);
}

} // namespace
} // namespace engine

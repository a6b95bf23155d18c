#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"

namespace engine {
namespace {

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

struct LogCapture {
    LogCapture() {
        token = Log::AddListener([this](LogLevel, std::string_view t) { lines.emplace_back(t); });
    }
    ~LogCapture() { Log::RemoveListener(token); }
    std::vector<std::string> lines;
    int token;
};

TEST(ImageTest, PngRoundTripKeepsPixelsAndRowOrder) {
    Image img(3, 2, {0, 0, 0, 255});
    img.Set(0, 0, {255, 0, 0, 255}); // top-left
    img.Set(2, 1, {0, 0, 255, 128}); // bottom-right
    const std::string path = TempPath("roundtrip.png");
    ASSERT_TRUE(SavePngFile(img, path));
    const auto back = LoadPngFile(path);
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
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n this is not the rest of a PNG";
    const std::vector<std::uint8_t> empty;
    {
        LogCapture log;
        EXPECT_FALSE(LoadPngFile(path));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind(path + ": ", 0), 0u) << log.lines[0];
    }
    {
        LogCapture log;
        EXPECT_EQ(Texture::LoadPng(path + ".missing"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], path + ".missing: cannot open picture file");
    }
    {
        LogCapture log;
        EXPECT_EQ(Texture::FromPngBytes(empty, "Emoticon/9"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("Emoticon/9: ", 0), 0u);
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
        for (std::size_t i = 3; i < img.rgba.size(); i += 4)
            opaque += img.rgba[i] == 255;
        EXPECT_GT(opaque, 500);
    }
}

TEST(TextureTest, IdsAreUniqueAndSetImageBumpsTheVersion) {
    Texture a(Image(2, 2)), b(Image(2, 2));
    EXPECT_NE(a.Id(), b.Id());
    const auto v = a.Version();
    a.SetImage(Image(4, 4));
    EXPECT_NE(a.Version(), v);
    EXPECT_EQ(a.Width(), 4);
}

} // namespace
} // namespace engine

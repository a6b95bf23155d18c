// The colour aid's shapes: the pictures the UI shows (assets/Marks, drawn by tools/make_marks) are
// the shapes the shaders draw on balls and barrels, so a shape changed in one place and not in the
// other is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/render/ColourMarks.h"
#include "engine/render/Image.h"
#include "tests/support/TempAssets.h"

namespace engine {
namespace {

TEST(ColourMarksTest, TheShippedPicturesAreTheShapesOfTheShaders) {
    struct Case {
        MarkShape shape;
        const char* file;
    };
    for (const Case& c : {Case{MarkShape::Dot, "Dot"}, Case{MarkShape::Bar, "Bar"},
                          Case{MarkShape::Ring, "Ring"}, Case{MarkShape::Cross, "Cross"}}) {
        SCOPED_TRACE(c.file);
        const std::optional<Image> img =
            LoadPngFile((testing_support::RepoAssets() / "Marks" / (std::string(c.file) + ".png")).string());
        ASSERT_TRUE(img);
        ASSERT_EQ(img->width, img->height);
        const float half = static_cast<float>(img->width) * 0.5f;
        int worst = 0, covered = 0;
        for (int y = 0; y < img->height; ++y) {
            for (int x = 0; x < img->width; ++x) {
                // The picture's square is the shape's unit disc, y up.
                const Vec2 q((static_cast<float>(x) + 0.5f) / half - 1.0f,
                             1.0f - (static_cast<float>(y) + 0.5f) / half);
                const float cover = std::clamp(0.5f - ColourMarks::Distance(c.shape, q) * half, 0.0f, 1.0f);
                const glm::u8vec4 p = img->At(x, y);
                worst = std::max(
                    worst, std::abs(static_cast<int>(p.w) - static_cast<int>(std::lround(cover * 255.0f))));
                EXPECT_EQ(p.x + p.y + p.z, 3 * 255) << "white, for the UI to tint";
                covered += p.w > 127;
            }
        }
        EXPECT_LE(worst, 1) << "the picture is not the shape: run make_marks again";
        EXPECT_GT(covered, img->width * img->height / 20) << "a shape, not an empty square";
    }
}

} // namespace
} // namespace engine

/*
 * Checks what the UI hands over for drawing: a list of UiCommand values, each holding a UiRect for
 * an image or a UiText for a line of text, ordered from back to front. The tests on UiTest build
 * widgets, collect the commands with Draw and compare them. The tests on TextLayoutTest call
 * Text::Layout with a rectangle of their own and need no world. Expected text positions come from
 * the font's own measurements, so the text tests are skipped when there is no default font.
 */
#include "engine/ui/UiDraw.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;
using namespace ui_test;
using testing_support::LogCapture;
using testing_support::TempAssets;

namespace {

// Starts from an empty list, so each call gives just the commands for the widgets as they are now.
// Callers read an element with std::get, which throws if it holds the other kind of command.
std::vector<UiCommand> Draw() {
    std::vector<UiCommand> out;
    AppendUiCommands(out);
    return out;
}

TEST_F(UiTest, ImagesBecomeRectsInDrawOrderWithTheirTint) {
    GameObject back = Widget("Back", Vec2(0, 0), Vec2(1280, 720));
    back.GetComponent<ui::Image>()->color = Color(0, 0, 1, 1);
    GameObject button = Widget("Button", Vec2(100, 50), Vec2(200, 80), back);
    button.GetComponent<ui::Image>()->color = Color(1, 0, 0, 1);
    button.GetComponent<ui::Image>()->tint = Color(0.5f, 0.5f, 0.5f, 1.0f);
    GameObject hidden = Widget("Hidden", Vec2(0, 0), Vec2(10, 10));
    hidden.SetActive(false);
    GameObject clear = Widget("Clear", Vec2(0, 0), Vec2(10, 10));
    clear.GetComponent<ui::Image>()->color = Color(1, 1, 1, 0); // a tap surface, not drawn

    const std::vector<UiCommand> cmds = Draw();
    // Four widgets give two commands: the inactive one and the fully transparent one are left out.
    ASSERT_EQ(cmds.size(), 2u);
    const auto& first = std::get<UiRect>(cmds[0]);
    const auto& second = std::get<UiRect>(cmds[1]);
    EXPECT_EQ(first.min, glm::vec2(0, 0));
    EXPECT_EQ(first.size, glm::vec2(1280, 720));
    EXPECT_EQ(first.color, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(second.min, glm::vec2(100, 50));
    EXPECT_EQ(second.size, glm::vec2(200, 80));
    // Colour and tint are multiplied channel by channel: red 1 * 0.5 = 0.5, green and blue 0,
    // alpha 1 * 1 = 1.
    EXPECT_EQ(second.color, glm::vec4(0.5f, 0, 0, 1));
    EXPECT_FALSE(second.texture);
}

TEST_F(UiTest, ImageTexturesLoadByResourcePathAndAMissingOneIsReportedOnce) {
    TempAssets assets;
    // Width and height differ, so the size checks below would notice if they were swapped.
    ASSERT_TRUE(SavePngFile(engine::Image(4, 2, {10, 20, 30, 255}), (assets.root() / "UiFace.png").string()));
    GameObject face = Widget("Face", Vec2(0, 0), Vec2(64, 64));
    face.GetComponent<ui::Image>()->texture = "UiFace";
    GameObject broken = Widget("Broken", Vec2(100, 0), Vec2(64, 64));
    broken.GetComponent<ui::Image>()->texture = "NoSuchUiTexture";
    LogCapture log;
    std::vector<UiCommand> cmds = Draw();
    // A second draw meets the missing texture again but must not add another message to the log.
    Draw();
    ASSERT_EQ(cmds.size(), 2u);
    // Refers into cmds, so cmds must not change while tex is in use.
    const TextureRef& tex = std::get<UiRect>(cmds[0]).texture;
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->Width(), 4);
    EXPECT_EQ(tex->Height(), 2);
    EXPECT_FALSE(std::get<UiRect>(cmds[1]).texture) << "drawn as plain colour";
    EXPECT_EQ(log.CountContaining("NoSuchUiTexture"), 1);
}

class TextLayoutTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests can dereference font without
    // checking it.
    void SetUp() override {
        font = Font::Default();
        if (!font) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    }
    std::shared_ptr<Font> font;
};

TEST_F(TextLayoutTest, LinesAreAlignedInTheirRectangle) {
    const Rect rect{{100, 100}, {500, 300}};
    Text text;
    text.text = "Prism\nGun ●";
    text.fontSize = 32;
    const float ascent = font->Ascent(32), descent = font->Descent(32), line = font->LineHeight(32);
    // Height of two lines: the ascent above the first baseline, one line height down to the
    // second, and the descent below it.
    const float block = ascent + descent + line;
    struct Case {
        TextAnchor anchor;
        float firstBaseline;
        int column; // 0 left, 1 centre, 2 right
    };
    // The rectangle runs from y 100 to 300. The top of the block is at 300, at 200 + block / 2 or
    // at 100 + block, and the first baseline lies one ascent below it.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 300 - ascent, 0},
        {TextAnchor::MiddleCenter, 200 + block / 2 - ascent, 1},
        {TextAnchor::LowerRight, 100 + block - ascent, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kTextAnchorNames[static_cast<int>(c.anchor)]);
        text.alignment = c.anchor;
        const std::vector<TextLine> lines = text.Layout(rect, *font);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "Prism");
        EXPECT_EQ(lines[1].text, "Gun ●");
        EXPECT_NEAR(lines[0].baseline.y, c.firstBaseline, 1e-3f);
        // y grows upwards, so the second line has the smaller y.
        EXPECT_NEAR(lines[1].baseline.y, c.firstBaseline - line, 1e-3f);
        for (const TextLine& l : lines) {
            // Lines without width would satisfy several of the alignment checks below whatever the
            // alignment.
            EXPECT_GT(l.width, 10.0f);
            const float left = l.baseline.x, right = l.baseline.x + l.width;
            if (c.column == 0) {
                EXPECT_FLOAT_EQ(left, 100);
            } else if (c.column == 1) {
                EXPECT_NEAR((left + right) / 2, 300, 1e-3f);
            } else {
                EXPECT_NEAR(right, 500, 1e-3f);
            }
        }
    }
}

TEST_F(TextLayoutTest, BestFitShrinksOnlyTextWiderThanItsRectangle) {
    Text text;
    text.text = "Shoot the balls of your gun's colour.";
    text.fontSize = 40;
    text.alignment = TextAnchor::MiddleCenter;
    // The case widths are derived from this measurement, so they hold whatever the exact glyph
    // widths of the font are.
    const float natural = font->MeasureText(text.text, 40);
    struct Case {
        const char* what;
        bool bestFit;
        float width;
        bool shrinks;
    } cases[] = {
        {"fits: drawn as asked", true, natural + 50, false},
        {"too wide: shrunk to the rectangle", true, natural / 2, true},
        {"too wide without best fit: as asked", false, natural / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text.bestFit = c.bestFit;
        const Rect rect{{100, 100}, {100 + c.width, 200}};
        const std::vector<TextLine> lines = text.Layout(rect, *font);
        ASSERT_EQ(lines.size(), 1u);
        if (c.shrinks) {
            EXPECT_LT(lines[0].pixelSize, 40.0f);
            EXPECT_LE(lines[0].width, c.width);
            // Without a lower bound, text shrunk to almost nothing would pass too.
            EXPECT_GT(lines[0].width, c.width * 0.9f) << "no smaller than it needs";
            EXPECT_GE(lines[0].baseline.x, 100.0f);
        } else {
            EXPECT_EQ(lines[0].pixelSize, 40.0f);
            // With best fit off the line keeps its full width, here twice that of the rectangle.
            EXPECT_FLOAT_EQ(lines[0].width, natural);
        }
    }
}

TEST_F(UiTest, AnOutlineRingsTheTextUnderneathInItsColour) {
    if (!Font::Default()) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    GameObject label = world.CreateObject("Title", root.transform());
    auto* text = label.AddComponent<Text>();
    text->text = "YOU LOSE";
    text->fontSize = 60;
    text->color = Color(1, 0.6f, 0.5f, 1);
    text->outlineColor = Color(0, 0, 0, 0.8f);
    text->outlineWidth = 3.0f;
    const std::vector<UiCommand> cmds = Draw();
    ASSERT_EQ(cmds.size(), 9u) << "eight ring copies, then the text";
    const auto& top = std::get<UiText>(cmds.back());
    EXPECT_EQ(top.color, text->color) << "the text itself drawn last, on top";
    // Leaves out the last command, which is the text itself. Writing i + 1 on the left avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < cmds.size(); ++i) {
        const auto& ring = std::get<UiText>(cmds[i]);
        EXPECT_EQ(ring.text, "YOU LOSE");
        EXPECT_EQ(ring.color, Color(0, 0, 0, 0.8f));
        // Each copy is shifted by about outlineWidth, here 3; the extra 0.01 in the upper bound
        // allows for rounding.
        const float d = glm::length(ring.position - top.position);
        EXPECT_GT(d, 2.0f);
        EXPECT_LE(d, 3.01f);
    }
    // The width is still 3, so a zero alpha alone is enough to drop the eight copies.
    text->outlineColor.w = 0.0f;
    EXPECT_EQ(Draw().size(), 1u) << "no outline without its colour";
}

TEST_F(UiTest, TextsBecomeOneItemPerLine) {
    if (!Font::Default()) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    GameObject label = world.CreateObject("Label", root.transform());
    auto* text = label.AddComponent<Text>();
    text->text = "Level 1\nTap to start";
    text->fontSize = 40;
    text->color = Color(1, 1, 0, 1);
    text->alignment = TextAnchor::MiddleCenter;
    const std::vector<UiCommand> cmds = Draw();
    ASSERT_EQ(cmds.size(), 2u);
    const auto& a = std::get<UiText>(cmds[0]);
    const auto& b = std::get<UiText>(cmds[1]);
    EXPECT_EQ(a.text, "Level 1");
    EXPECT_EQ(b.text, "Tap to start");
    EXPECT_EQ(a.pixelSize, 40.0f);
    EXPECT_EQ(a.color, glm::vec4(1, 1, 0, 1));
    EXPECT_GT(a.position.y, b.position.y);
    EXPECT_LT(b.position.x, a.position.x) << "the longer line starts further left when centred";
    // The label has no RectTransform and fills the 1280 wide canvas, so its centre is at 640.
    // position.x is the left end of the line, hence the half width added to it.
    EXPECT_NEAR(a.position.x + Font::Default()->MeasureText("Level 1", 40) / 2, 640, 1e-3f);
}

} // namespace

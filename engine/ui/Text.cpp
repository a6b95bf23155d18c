/*
 * Splits a string into lines at newlines, measures them with a font and works out where each
 * baseline goes in a rectangle whose y axis points up. The pixel size is settled first, shrunk if
 * asked, because widths, ascent and line height all depend on it. The three-argument Layout does
 * the work; the shorter form looks up the canvas scale for it.
 */
#include "engine/ui/Text.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Text);

const char* const kTextAnchorNames[9] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                         "MiddleLeft", "MiddleCenter", "MiddleRight",
                                         "LowerLeft",  "LowerCenter",  "LowerRight"};

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Enum("alignment", alignment, kTextAnchorNames);
    v.Field("bestFit", bestFit);
    v.Field("outlineColor", outlineColor);
    v.Field("outlineWidth", outlineWidth);
}

std::vector<TextLine> Text::Layout(const Rect& rect, const Font& font) const {
    return Layout(rect, font, CanvasScale(transform()));
}

std::vector<TextLine> Text::Layout(const Rect& rect, const Font& font, float scale) const {
    std::vector<TextLine> lines;
    // A NaN, infinite, zero or negative scale falls back to 1, and a fontSize below 1 counts as 1,
    // so px stays positive.
    scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    float px = static_cast<float>(fontSize > 0 ? fontSize : 1) * scale;
    size_t start = 0;
    // Runs at least once: an empty text gives one empty line, and a trailing newline adds an empty
    // last line. The lines.size() - 1 below relies on this.
    while (true) {
        const size_t end = text.find('\n', start);
        TextLine line;
        line.text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.width = font.MeasureText(line.text, px);
        lines.push_back(std::move(line));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    float widest = 0.0f;
    for (const TextLine& line : lines) {
        widest = std::max(widest, line.width);
    }
    const float room = rect.width();
    if (bestFit && room > 0.0f && widest > room) {
        // Text width grows in proportion to its size (to within a pixel of kerning and rounding).
        const float smallest = 8.0f * scale;
        // With px 24, a widest line of 400 and room for 200, this gives 24 * 200 / 400 * 0.98 =
        // 11.76. When the floor wins, the line can still be wider than the rectangle.
        px = std::max(smallest, px * room / widest * 0.98f);
        for (TextLine& line : lines) {
            line.width = font.MeasureText(line.text, px);
        }
    }
    for (TextLine& line : lines) {
        line.pixelSize = px;
    }

    // The arithmetic rests on the enumerators' order: LowerCenter is 7, so column 7 % 3 = 1 and
    // row 7 / 3 = 2.
    int a = static_cast<int>(alignment);
    a = a >= 0 && a < 9 ? a : 0; // a bad value from a file reads as the default
    const int column = a % 3;    // left, centre, right
    const int row = a / 3;       // upper, middle, lower
    const float ascent = font.Ascent(px);
    const float descent = font.Descent(px);
    const float lineHeight = font.LineHeight(px);
    // Ascent above the first baseline, descent below the last, and one lineHeight per step
    // between: three lines have two steps.
    const float blockHeight = ascent + descent + lineHeight * static_cast<float>(lines.size() - 1);
    float blockTop = rect.max.y;
    if (row == 1) {
        blockTop = rect.center().y + blockHeight * 0.5f;
    } else if (row == 2) {
        blockTop = rect.min.y + blockHeight;
    }
    float baseline = blockTop - ascent;
    for (TextLine& line : lines) {
        float x = rect.min.x;
        if (column == 1) {
            x = rect.center().x - line.width * 0.5f;
        } else if (column == 2) {
            x = rect.max.x - line.width;
        }
        line.baseline = Vec2(x, baseline);
        baseline -= lineHeight;
    }
    return lines;
}

} // namespace engine::ui

#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <string>
#include <vector>

namespace engine {
class Font;
}

namespace engine::ui {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
extern const char* const kTextAnchorNames[9];

/// One laid-out line of text: `baseline` is the left end of its baseline in screen pixels.
struct TextLine {
    std::string text;
    Vec2 baseline{0.0f};
    float width = 0.0f;
    float pixelSize = 24.0f; ///< the size it is drawn at (below fontSize when shrunk to fit)
};

/// UTF-8 text in DejaVu Sans, at `fontSize` pixels (the em size), lines split at '\n' and each
/// aligned on its own in the rectangle. Text that does not fit is not clipped or wrapped; with
/// `bestFit` it is drawn smaller until its widest line fits the rectangle's width. An outline
/// (`outlineColor` with some alpha) rings every glyph, so the text reads over any scene.
class Text : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bestFit = false;
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 2.0f; ///< pixels

    void Fields(FieldVisitor& v) override;

    /// The lines of `text` placed in `rect` (pixels) with `font`'s metrics, its font size and
    /// outline in units of `scale` pixels; the first form takes the scale of its canvas.
    std::vector<TextLine> Layout(const Rect& rect, const Font& font) const;
    std::vector<TextLine> Layout(const Rect& rect, const Font& font, float scale) const;
};

} // namespace engine::ui

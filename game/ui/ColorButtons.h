#pragma once
// The colour buttons as a strip: the shown ones packed left to right from the bottom-left corner,
// without gaps for the level's missing colours, sized to the window; the current colour's button
// larger than the others (the HUD frames it). With the colour aid on, each button shows its
// colour's shape drawn beside its digit.
#include "game/core/Enums.h"

#include "engine/math/Math.h"
#include "engine/object/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <optional>
#include <string>

namespace Vantrok::GameLogic::UI {

struct ColorStrip {
    float size = 0.0f;   ///< a button's side, pixels
    float margin = 0.0f; ///< from the screen's edges and between buttons
    /// The strip's top edge in pixels from the bottom: nothing else should reach below it.
    float Top() const { return margin + size * kHighlightScale; }
    static constexpr float kHighlightScale = 1.15f;
};

/// The strip's measures for a screen of that size.
ColorStrip ColorStripFor(engine::Vec2 screen);

/// Lays out the active children of `group` (in child order) as the strip, the one named "Button" +
/// the current colour's name larger; returns that one's screen rectangle when it is shown.
std::optional<engine::ui::Rect> PackColorButtons(engine::Transform group, const ColorStrip& strip,
                                                 std::optional<ColorEeum> current);

/// The colour panel's buttons, laid out every frame (by the HUD). The panel's "ButtonGroup" is
/// found by name once and kept; it is looked for again only when that node is gone (a level
/// replaced) or another panel has become the colour panel.
class ColorButtonsLayout {
public:
    /// Lays the buttons out for a screen of that size (canvas units) with the current colour's
    /// lit: the one chosen on the panel, until one is chosen the gun's own. Returns that button's
    /// screen rectangle when it is shown; nothing without the panel.
    std::optional<engine::ui::Rect> LayOut(engine::Vec2 screen);

private:
    engine::Transform panel_; ///< the panel `group_` was found under
    engine::Transform group_;
};

/// The colour aid on a colour button: with `picture` (a resource path; empty for none) a child
/// "Shape" shows it beside the button's digit, in the ink a mark takes on `shown` (the button's
/// colour); made when first needed, switched off again without a picture.
void ShowButtonShape(engine::Transform button, const std::string& picture, engine::Color shown);

} // namespace Vantrok::GameLogic::UI

#include "game/ui/ColorButtons.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>

namespace Vantrok::GameLogic::UI {

ColorStrip ColorStripFor(engine::Vec2 screen) {
    const float unit = std::min(screen.x, screen.y);
    return ColorStrip{0.08f * unit, 0.02f * unit};
}

std::optional<engine::ui::Rect> PackColorButtons(engine::Transform group, const ColorStrip& strip,
                                                 std::optional<ColorEeum> current) {
    std::optional<engine::ui::Rect> litRect;
    if (!group) {
        return litRect;
    }
    const std::string chosen = current ? "Button" + std::string(ColorName(*current)) : std::string();
    float left = strip.margin;
    for (engine::Transform b : group.children()) {
        if (!b.gameObject().activeSelf()) {
            continue;
        }
        auto* rect = b.gameObject().GetComponent<engine::ui::RectTransform>();
        if (rect == nullptr) {
            continue;
        }
        const bool lit = b.name() == chosen;
        const float side = lit ? strip.size * ColorStrip::kHighlightScale : strip.size;
        rect->anchorMin = rect->anchorMax = engine::Vec2(0.0f);
        rect->pivot = engine::Vec2(0.0f);
        rect->anchoredPosition = engine::Vec2(left, strip.margin);
        rect->sizeDelta = engine::Vec2(side);
        left += side + strip.margin;
        if (lit) {
            litRect = engine::ui::ScreenRect(b);
        }
        if (engine::Transform label = b.Find("Label")) {
            if (auto* text = label.gameObject().GetComponent<engine::ui::Text>()) {
                text->fontSize = std::max(10, static_cast<int>(side * 0.42f));
            }
        }
    }
    return litRect;
}

} // namespace Vantrok::GameLogic::UI

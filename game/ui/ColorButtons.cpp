/*
 * Lays out the weapon colour buttons in a row from the lower left corner, with the current
 * colour's button enlarged, and gives buttons an optional shape picture. LayOut finds the panel
 * and the colour to light, then PackColorButtons places the active buttons and returns the lit
 * one's screen rectangle, if there is one. ShowButtonShape changes only the shape's node; the
 * packing reads whether that node is active to divide the button between digit and shape, so a
 * changed shape needs a new layout.
 */
#include "game/ui/ColorButtons.h"

#include "game/core/GameMgr.h"
#include "game/player/Player.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"

#include "engine/object/World.h"
#include "engine/render/ColourMarks.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>

namespace Vantrok::GameLogic::UI {

ColorStrip ColorStripFor(engine::Vec2 screen) {
    // The shorter side sets the scale in either orientation: 1920 by 1080 gives 86.4 and 21.6.
    const float unit = std::min(screen.x, screen.y);
    return ColorStrip{0.08f * unit, 0.02f * unit};
}

std::optional<engine::ui::Rect> PackColorButtons(engine::Transform group, const ColorStrip& strip,
                                                 std::optional<ColorEeum> current) {
    std::optional<engine::ui::Rect> litRect;
    if (!group) {
        return litRect;
    }
    // Buttons are matched by node name, so renaming a button or a colour stops it from lighting.
    const std::string chosen = current ? "Button" + std::string(ColorName(*current)) : std::string();
    float left = strip.margin;
    for (engine::Transform b : group.children()) {
        // A hidden button takes no space; the ones after it close up.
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
        // Advances by the button's own side, so the enlarged one pushes its successors along
        // instead of covering them.
        left += side + strip.margin;
        if (lit) {
            // Measured only after the new anchors, position and size are set.
            litRect = engine::ui::ScreenRect(b);
        }
        // The digit fills the button, or its left half when the shape is shown in the right one.
        const engine::Transform shape = b.Find("Shape");
        const bool shaped = shape && shape.gameObject().activeSelf();
        if (engine::Transform label = b.Find("Label")) {
            if (auto* r = label.gameObject().GetComponent<engine::ui::RectTransform>()) {
                r->anchorMin = engine::Vec2(0.0f);
                r->anchorMax = engine::Vec2(shaped ? 0.5f : 1.0f, 1.0f);
                r->pivot = engine::Vec2(0.5f);
                r->anchoredPosition = shaped ? engine::Vec2(0.06f * side, 0.0f) : engine::Vec2(0.0f);
                // Zero size beyond the anchors makes the label exactly as large as the span they
                // enclose.
                r->sizeDelta = engine::Vec2(0.0f);
            }
            if (auto* text = label.gameObject().GetComponent<engine::ui::Text>()) {
                // A side of 86.4 gives 36.288, cut to 36; small screens stop at 10.
                text->fontSize = std::max(10, static_cast<int>(side * 0.42f));
            }
        }
        if (shaped) {
            if (auto* r = shape.gameObject().GetComponent<engine::ui::RectTransform>()) {
                // Centred at 72% of the width and 46% wide, the shape spans 49% to 95% of the
                // button.
                r->anchorMin = r->anchorMax = engine::Vec2(0.72f, 0.5f);
                r->pivot = engine::Vec2(0.5f);
                r->anchoredPosition = engine::Vec2(0.0f);
                r->sizeDelta = engine::Vec2(0.46f * side);
            }
        }
    }
    return litRect;
}

std::optional<engine::ui::Rect> ColorButtonsLayout::LayOut(engine::Vec2 screen) {
    auto* panel =
        Mgr::UIMgr::HasInstance() ? Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor) : nullptr;
    if (panel == nullptr) {
        return std::nullopt;
    }
    // The colour chosen lights at once; until one is chosen, the gun's own.
    std::optional<ColorEeum> current;
    if (const auto* colours = dynamic_cast<const PanelChangeWeaponColor*>(panel)) {
        current = colours->chosenColor;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    // The gun is asked only when the panel holds no choice, so a fresh choice is not overridden by
    // the gun's old colour.
    if (Player* player = gm != nullptr ? gm->player.Get() : nullptr; player != nullptr && !current) {
        if (IWeapon* w = player->CurrentWeapon()) {
            current = w->GetCurrentColor();
        }
    }
    // The group is kept between calls and looked up again when the panel is another one or the
    // group has been destroyed.
    if (panel_ != panel->transform() || !group_.IsAlive()) {
        panel_ = panel->transform();
        group_ = panel_.Find("ButtonGroup");
    }
    return PackColorButtons(group_, ColorStripFor(screen), current);
}

// An empty picture hides the shape node instead of destroying it, so a later call can reuse it
// with its components.
void ShowButtonShape(engine::Transform button, const std::string& picture, engine::Color shown) {
    if (!button) {
        return;
    }
    engine::Transform shape = button.Find("Shape");
    if (picture.empty()) {
        if (shape) {
            shape.gameObject().SetActive(false);
        }
        return;
    }
    engine::GameObject go =
        shape ? shape.gameObject() : engine::World::Current().CreateObject("Shape", button);
    go.SetLayer(button.gameObject().layer());
    if (go.GetComponent<engine::ui::RectTransform>() == nullptr) {
        go.AddComponent<engine::ui::RectTransform>();
    }
    auto* image = go.GetComponent<engine::ui::Image>();
    if (image == nullptr) {
        image = go.AddComponent<engine::ui::Image>();
    }
    image->texture = picture;
    // The colour's own alpha is dropped and replaced by 1 before the conversion.
    image->color = engine::ColourMarks::Ink(engine::Color(engine::Vec3(shown), 1.0f));
    image->raycastTarget = false; // the button under it takes the press
    go.SetActive(true);
}

} // namespace Vantrok::GameLogic::UI

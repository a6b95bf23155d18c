#pragma once
// Keyboard and controller play: keys 1 to 4 click the colour buttons that are shown (Red, Blue,
// Green, Pink); a controller's shoulders and d-pad step to the previous or next shown colour (in
// that order, round); Space, Return or the controller's A presses the button of the open win or
// lose panel.
#include "game/core/Enums.h"

#include "engine/object/Component.h"

#include <optional>

namespace Vantrok::GameLogic::UI {

class PanelChangeWeaponColor;

class GameKeys : public engine::Component {
    ENGINE_COMPONENT(GameKeys)
protected:
    void Update() override;

private:
    void StepThrough(PanelChangeWeaponColor& panel);
    // The colour the last step asked for while the drum may still be turning to it.
    std::optional<ColorEeum> stepped_;
    double steppedAt_ = -1.0;
};

/// The shown colour `step` places after `from` (before it for a negative step), round; `from`
/// itself when nothing else is shown. `shown` says which colours have a button, in ColorEeum order.
ColorEeum StepColor(ColorEeum from, int step, const bool (&shown)[4]);

} // namespace Vantrok::GameLogic::UI

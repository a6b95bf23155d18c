/*
 * Turns key and controller presses into clicks on the panels' buttons. Each frame Update polls the
 * keys: while the colour panel is open, the digits pick a colour directly and StepThrough goes to
 * a neighbouring one by way of PadStep and StepColor; after that the confirm keys go to the win or
 * lose panel's button. What a click leads to is up to the callbacks bound to the button, not to
 * this code.
 */
#include "game/ui/GameKeys.h"

#include "game/core/GameMgr.h"
#include "game/player/Player.h"
#include "game/ui/EventTriggerListener.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace Vantrok::GameLogic::UI {

ENGINE_REGISTER_COMPONENT(GameKeys);

namespace {
// A key press does what a click on the button does: the relay's slot, or the button's own event.
void Click(engine::ui::Button* b) {
    // ButtonFor gives null for a colour without a button, and a hidden button is not on offer in
    // this level, so a key must not reach either.
    if (b == nullptr || !b->gameObject().activeInHierarchy()) {
        return;
    }
    if (EventTriggerListener* relay = b->gameObject().GetComponent<EventTriggerListener>();
        relay != nullptr && relay->onClick) {
        EventTriggerListener::VoidDelegate fn = relay->onClick;
        fn(b->gameObject());
    }
    b->Press();
}
// The step a controller key asks for: -1, +1, or 0 for none.
int PadStep() {
    // Opposite keys in the same frame cancel out. Several on one side add up to 2 or 3, of which
    // StepColor uses only the sign.
    int step = 0;
    for (const char* key : {"PadLB", "PadLeft", "PadUp"}) {
        step -= engine::Input::GetKeyDown(key) ? 1 : 0;
    }
    for (const char* key : {"PadRB", "PadRight", "PadDown"}) {
        step += engine::Input::GetKeyDown(key) ? 1 : 0;
    }
    return step;
}
} // namespace

ColorEeum StepColor(ColorEeum from, int step, const bool (&shown)[4]) {
    if (step == 0) {
        return from;
    }
    const int dir = step > 0 ? 1 : -1;
    int at = static_cast<int>(from);
    for (int k = 0; k < 4; ++k) {
        // Adding 4 keeps the remainder from going negative: back from 0 is (0 - 1 + 4) % 4 = 3.
        // The fourth turn arrives at `from` itself, so the search ends there at the latest.
        at = (at + dir + 4) % 4;
        if (shown[at]) {
            return static_cast<ColorEeum>(at);
        }
    }
    return from;
}

void GameKeys::StepThrough(PanelChangeWeaponColor& panel) {
    const int step = PadStep();
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    IWeapon* weapon = player != nullptr ? player->CurrentWeapon() : nullptr;
    if (step == 0 || weapon == nullptr) {
        return;
    }
    bool shown[4] = {};
    for (int i = 0; i < 4; ++i) {
        const engine::ui::Button* b = panel.ButtonFor(static_cast<ColorEeum>(i));
        shown[i] = b != nullptr && b->gameObject().activeInHierarchy();
    }
    // Steps in quick succession go on from the colour asked for, not the one still in front.
    const double now = engine::Time::timeAsDouble();
    // The drum's turning time plus 0.1 s. With all four shown, two quick steps right from Red ask
    // for Blue and then Green, even if the weapon still reports Red at the second.
    const bool recent = stepped_ && now - steppedAt_ < player->weaponRotateSpeed + 0.1;
    const ColorEeum from = recent ? *stepped_ : weapon->GetCurrentColor();
    const ColorEeum to = StepColor(from, step, shown);
    // When no other colour is shown StepColor returns `from`: nothing is clicked and no step is
    // remembered.
    if (to != from) {
        Click(panel.ButtonFor(to));
        stepped_ = to;
        steppedAt_ = now;
    }
}

void GameKeys::Update() {
    if (!Mgr::UIMgr::HasInstance()) {
        return;
    }
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    if (ui.IsOpen(PanelType::PanelChangeWeaponColor)) {
        if (auto* panel =
                dynamic_cast<PanelChangeWeaponColor*>(ui.Panel(PanelType::PanelChangeWeaponColor))) {
            // The place in this array is the ColorEeum value, so the order of the keys must follow
            // the enum.
            static constexpr const char* kKeys[4] = {"1", "2", "3", "4"};
            for (int i = 0; i < 4; ++i) {
                if (engine::Input::GetKeyDown(kKeys[i])) {
                    Click(panel->ButtonFor(static_cast<ColorEeum>(i)));
                }
            }
            StepThrough(*panel);
        }
    }
    if (engine::Input::GetKeyDown("Space") || engine::Input::GetKeyDown("Return") ||
        engine::Input::GetKeyDown("PadA")) {
        // The lose and win panels open over the colour panel; only one of them is open at a time.
        if (ui.IsOpen(PanelType::PanelWin)) {
            if (auto* win = dynamic_cast<WinPanel*>(ui.Panel(PanelType::PanelWin))) {
                Click(win->btnNext.Get());
            }
        } else if (ui.IsOpen(PanelType::PanelLose)) {
            if (auto* lose = dynamic_cast<LosePanel*>(ui.Panel(PanelType::PanelLose))) {
                Click(lose->btnRestart.Get());
            }
        }
    }
}

} // namespace Vantrok::GameLogic::UI

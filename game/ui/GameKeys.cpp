#include "game/ui/GameKeys.h"

#include "game/ui/EventTriggerListener.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"

namespace Vantrok::GameLogic::UI {

ENGINE_REGISTER_COMPONENT(GameKeys);

namespace {
// A key press does what a click on the button does: the relay's slot, or the button's own event.
void Click(engine::ui::Button* b) {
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
} // namespace

void GameKeys::Update() {
    if (!Mgr::UIMgr::HasInstance()) {
        return;
    }
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    if (ui.IsOpen(PanelType::PanelChangeWeaponColor)) {
        if (auto* panel =
                dynamic_cast<PanelChangeWeaponColor*>(ui.Panel(PanelType::PanelChangeWeaponColor))) {
            static constexpr const char* kKeys[4] = {"1", "2", "3", "4"};
            for (int i = 0; i < 4; ++i) {
                if (engine::Input::GetKeyDown(kKeys[i])) {
                    Click(panel->ButtonFor(static_cast<ColorEeum>(i)));
                }
            }
        }
    }
    if (engine::Input::GetKeyDown("Space") || engine::Input::GetKeyDown("Return")) {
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

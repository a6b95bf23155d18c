/*
 * Fires once on the press and steers the aim for as long as the pointer is held, each with its own
 * UI test. The shot goes out before the aim point moves; Weapon::OpenFire reads the pointer
 * itself, so it need not wait for the gun to turn.
 */
#include "game/player/TapToFire.h"

#include "game/player/Player.h"

#include "engine/input/Input.h"
#include "engine/input/TouchAim.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(TapToFire);

void TapToFire::Update() {
    Player* player = gameObject().GetComponent<Player>();
    if (player == nullptr) {
        return;
    }
    const bool uiTookIt = engine::ui::EventSystem::IsPointerDownConsumed();
    if (engine::Input::GetMouseButtonDown(0) && !uiTookIt) {
        ++shots;
        player->OpenFire();
    }
    // Asked anew each frame, so dragging onto the UI leaves the aim at its last point.
    if (engine::Input::GetMouseButton(0) && !engine::ui::EventSystem::IsPointerOverUI()) {
        engine::Camera* camera =
            player->MainCamera ? player->MainCamera.gameObject().GetComponent<engine::Camera>() : nullptr;
        engine::TouchAim* aim = gameObject().GetComponent<engine::TouchAim>();
        if (camera != nullptr && aim != nullptr) {
            const engine::Ray ray = camera->ScreenPointToRay(engine::Input::mousePosition());
            aim->point = ray.origin + ray.direction * aimDistance;
        }
    }
}

} // namespace Vantrok::GameLogic

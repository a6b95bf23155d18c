/*
 * Mirrors another node's local rotation each LateUpdate; parent turns are not copied, so the two
 * look aligned only under parents that are turned alike.
 */
#include "game/player/GunDrum.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(GunDrum);

void GunDrum::Start() {
    if (!gun) {
        engine::Log::Warning(engine::About{"gun drum", gameObject().name()},
                             "no \"gun\" node to turn with; it stays still");
    }
}

void GunDrum::LateUpdate() {
    if (gun) {
        transform().SetLocalRotation(gun.localRotation());
    }
}

} // namespace Vantrok::GameLogic

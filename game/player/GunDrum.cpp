#include "game/player/GunDrum.h"

#include "engine/object/ComponentRegistry.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(GunDrum);

void GunDrum::LateUpdate() {
    if (gun) {
        transform().SetLocalRotation(gun.localRotation());
    }
}

} // namespace Vantrok::GameLogic

/*
 * Plays one shrink of the first child per enabling: OnEnable rewinds the clock, and Update ages it
 * until `length` has passed.
 */
#include "game/player/MuzzleFlash.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(MuzzleFlash);

void MuzzleFlash::OnEnable() {
    age_ = 0.0f;
    if (engine::Transform flash = transform().GetChild(0)) {
        flash.gameObject().SetActive(true);
        flash.SetLocalScale(engine::Vec3(size));
    }
}

void MuzzleFlash::Update() {
    engine::Transform flash = transform().GetChild(0);
    if (!flash || !flash.gameObject().activeSelf()) {
        return;
    }
    age_ += engine::Time::deltaTime();
    if (age_ >= length) {
        flash.gameObject().SetActive(false);
        return;
    }
    const float left = 1.0f - age_ / length;
    // Shrinks towards 0.4 of full size, then vanishes; halfway, 0.4 + 0.6 * 0.5 leaves 0.7 of
    // `size`.
    flash.SetLocalScale(engine::Vec3(size * (0.4f + 0.6f * left)));
}

} // namespace Vantrok::GameLogic

#pragma once
// The scene's input binding for the fire gesture: a press of the primary pointer (left click or
// touch) that the UI did not take calls Player::OpenFire. While the pointer is held, the player's
// touch-aim point follows it, so the gun turns towards where the player aims.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class TapToFire : public engine::Component {
    ENGINE_COMPONENT(TapToFire)
public:
    /// How far in front of the camera the aim point is put along the pointer's ray, in metres.
    float aimDistance = 12.0f;
    void Fields(engine::FieldVisitor& v) override { v.Field("aimDistance", aimDistance); }
    /// Shots fired through this binding.
    int shots = 0;

protected:
    void Update() override;
};

} // namespace Vantrok::GameLogic

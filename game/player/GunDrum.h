#pragma once
// The drum of the revolving gun as the player sees it: four barrels in their colours that turn with
// the "Gun" node. The colour set-up switches every child of "Gun" off but the current barrel, so
// what shows all four barrels lives beside "Gun" and copies its turn every frame.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class GunDrum : public engine::Component {
    ENGINE_COMPONENT(GunDrum)
public:
    /// The node whose local rotation the drum copies (the player's "Gun").
    engine::Transform gun;

    void Fields(engine::FieldVisitor& v) override { v.Field("gun", gun); }

protected:
    void Start() override;
    void LateUpdate() override;
};

} // namespace Vantrok::GameLogic

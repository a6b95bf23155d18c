#pragma once
// The muzzle flash: the player shows its effect object while the pointer is held; this component
// on that object makes the showing a short flash at the barrel's mouth. Each time the object is
// switched on, its first child pops up at full size and shrinks away within `length` seconds.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class MuzzleFlash : public engine::Component {
    ENGINE_COMPONENT(MuzzleFlash)
public:
    float length = 0.09f;
    /// The flash's scale at its brightest.
    float size = 0.06f;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("length", length);
        v.Field("size", size);
    }

protected:
    void OnEnable() override;
    void Update() override;

private:
    float age_ = 0.0f;
};

} // namespace Vantrok::GameLogic

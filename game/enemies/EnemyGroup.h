#pragma once
// A group of enemies placed straight in a scene (the shot test scene, tools), outside the level
// flow: it registers its direct children's enemies with the enemy
// manager and, when asked, starts them walking (the nearest as the target, or all of them). It
// does so in its first frame update, after every enemy's own first active frame.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class EnemyGroup : public engine::Component {
    ENGINE_COMPONENT(EnemyGroup)
public:
    enum class WalkMode { None = 0, Target = 1, All = 2 };
    static constexpr const char* kWalkModeNames[] = {"None", "Target", "All"};
    WalkMode walk = WalkMode::None;

    void Fields(engine::FieldVisitor& v) override { v.Enum("walk", walk, kWalkModeNames); }

    /// Registers the enemies and applies `walk` (what the first frame update does).
    void Begin();

protected:
    void Update() override {
        if (!begun_) {
            begun_ = true;
            Begin();
        }
    }

private:
    bool begun_ = false;
};

} // namespace Vantrok::GameLogic

#pragma once
// Walks the enemy: every physics step while `isMove` is set, moves its node away from the player
// in the node's own axes (the "Character Controller" node is turned 180 degrees, so the enemy
// approaches the player), at `speed` units per second.
#include "game/core/MsgInterfaces.h"

#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class EnemyPlayAnimation;

class EnemyMove : public engine::Component, public Msg::IMsgReceiver {
    ENGINE_COMPONENT(EnemyMove)
public:
    float speed = 0.5f;
    engine::Ref<EnemyPlayAnimation> enemyAnimtion;
    bool isMove = false;

    void Fields(engine::FieldVisitor& v) override;

protected:
    void FixedUpdate() override;
};

} // namespace Vantrok::GameLogic

#include "game/enemies/EnemyMove.h"

#include "game/core/GameMgr.h"
#include "game/enemies/EnemyPlayAnimation.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(EnemyMove);

void EnemyMove::Fields(engine::FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("enemyAnimtion", enemyAnimtion);
    v.Field("isMove", isMove);
}

void EnemyMove::FixedUpdate() {
    if (!isMove) {
        return;
    }
    // A dead enemy stays where it fell, also when a prone crawl was still to begin.
    if (const EnemyPlayAnimation* anim = enemyAnimtion.Get(); anim != nullptr && anim->IsDead()) {
        isMove = false;
        return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    engine::Component* player = gm != nullptr ? gm->PlayerAs<engine::Component>() : nullptr;
    if (player == nullptr) {
        return;
    }
    const engine::Vec3 own = transform().position();
    const engine::Vec3 target = player->transform().position();
    engine::Vec3 v(own.x - target.x, 0.0f, own.z - target.z);
    const float len = glm::length(v);
    v = len > 1e-5f ? v / len : engine::Vec3(0.0f);
    // In the node's own axes: the node is turned 180 degrees, so "away" becomes "towards".
    transform().Translate(v * engine::Time::deltaTime() * speed, engine::Space::Self);
}

} // namespace Vantrok::GameLogic

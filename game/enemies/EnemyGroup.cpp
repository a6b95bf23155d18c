/*
 * Hands the enemies on this object's direct children to the shared enemy manager and starts them
 * walking as `walk` asks.
 */
#include "game/enemies/EnemyGroup.h"

#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/enemies/EnemyPlayAnimation.h"

#include "engine/object/ComponentRegistry.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(EnemyGroup);

void EnemyGroup::Begin() {
    Mgr::EnemyMgr& mgr = Mgr::EnemyMgr::Instance();
    for (engine::Transform child : transform().children()) {
        if (Enemey* e = child.gameObject().GetComponent<Enemey>()) {
            mgr.SetEnemey(e);
            if (walk == WalkMode::All) {
                if (EnemyPlayAnimation* anim = e->enemyAnimation.Get()) {
                    anim->Move();
                }
            }
        }
    }
    // Has to follow the loop: the manager picks from its whole list, so every child must be
    // registered first.
    if (walk == WalkMode::Target) {
        mgr.GetClosetEnemy();
    }
}

} // namespace Vantrok::GameLogic

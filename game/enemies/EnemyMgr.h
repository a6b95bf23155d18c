#pragma once
// The registry of the live enemies of the current stage: chooses the target, hands a dead enemy
// over (its collider off, destroyed 5 s later), schedules the next target and the stage end.
#include "game/core/MsgInterfaces.h"
#include "game/core/SingleBase.h"

#include "engine/object/Component.h"

#include <string>
#include <vector>

namespace Vantrok::GameLogic {
class Enemey;
}

namespace Mgr {

class EnemyMgr : public SingleBase<EnemyMgr>, public Msg::IMsgSender {
public:
    /// Registered live enemies in registration order, without duplicates.
    std::vector<engine::Ref<Vantrok::GameLogic::Enemey>> enemies;
    std::vector<std::string> totalColor;

    /// Appends the enemy unless it is listed already.
    void SetEnemey(Vantrok::GameLogic::Enemey* enemyGO);
    /// Takes a dead enemy out: 3 s later the next target is chosen, and when it was the last one
    /// the stage ends; its collider goes off at once and it is destroyed 5 s later. An enemy that
    /// is not listed is only stopped (it ends no stage). Both delayed actions belong to the level
    /// in play and do nothing once it has been replaced.
    void RemoveEnemy(Vantrok::GameLogic::Enemey* enemyGO);
    /// The stage end 3 s from now, for the level in play (also used by a stage that starts with
    /// every enemy already dead).
    void ScheduleStageEnd();
    /// Chooses the nearest enemy to the player (ties: the later one), starts it walking and turns
    /// the player towards it. Returns the target, or null for an empty list.
    Vantrok::GameLogic::Enemey* GetClosetEnemy();
    /// Stops every registered enemy.
    void EnemeyStop();
    /// Forgets every enemy (the enemies are left alone).
    void ClearEenemy();
};

} // namespace Mgr

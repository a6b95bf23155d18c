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
    /// Takes a dead enemy out (see the source for the schedule).
    void RemoveEnemy(Vantrok::GameLogic::Enemey* enemyGO);
    /// Chooses the nearest enemy to the player (ties: the later one), starts it walking and turns
    /// the player towards it. Returns the target, or null for an empty list.
    Vantrok::GameLogic::Enemey* GetClosetEnemy();
    /// Stops every registered enemy.
    void EnemeyStop();
    /// Forgets every enemy (the enemies and scheduled actions are left alone).
    void ClearEenemy();

private:
    void ScheduleStageEnd();
};

} // namespace Mgr

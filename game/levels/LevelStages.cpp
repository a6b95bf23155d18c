/*
 * Holds the behaviour of the two kinds of stage that LevelStageMgr steps through. An enemy stage
 * hands its living enemies to EnemyMgr and, once finished, sends the player to the next post; a
 * finishing stage shows the level's effect, closes the LevelPlay tally as won and opens the win
 * panel.
 */
#include "game/levels/LevelStages.h"

#include "game/core/GameMgr.h"
#include "game/core/LevelEpoch.h"
#include "game/core/LevelPlay.h"
#include "game/core/UpCalls.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

namespace Vantrok::GameLogic::Level {

ENGINE_REGISTER_COMPONENT(Level_1_Stage_1);
ENGINE_REGISTER_COMPONENT(Level_1_Stage_2);
ENGINE_REGISTER_COMPONENT(Level_1_Stage_3);
ENGINE_REGISTER_COMPONENT(Level_2_Stage_1);
ENGINE_REGISTER_COMPONENT(Level_2_Stage_2);
ENGINE_REGISTER_COMPONENT(Level_2_Stage_3);
ENGINE_REGISTER_COMPONENT(Level_3_Stage_1);
ENGINE_REGISTER_COMPONENT(Level_3_Stage_2);
ENGINE_REGISTER_COMPONENT(Level_3_Stage_3);
ENGINE_REGISTER_COMPONENT(Level_4_Stage_1);
ENGINE_REGISTER_COMPONENT(Level_4_Stage_2);
ENGINE_REGISTER_COMPONENT(Level_4_Stage_3);
ENGINE_REGISTER_COMPONENT(Level_5_Stage_1);
ENGINE_REGISTER_COMPONENT(Level_5_Stage_2);
ENGINE_REGISTER_COMPONENT(Level_5_Stage_3);

namespace {
// A stage without enemies would wait forever for its last death: it ends itself after the same 3 s.
constexpr float kEmptyStageDelay = 3.0f;
} // namespace

// Looks at direct children only and ends in one of three ways: an enemy is registered and the
// first one walks, all were dead already and the stage end is scheduled, or there was none and a
// delay ends the stage. With three enemies of which one is dead, two are registered and the dead
// count plays no part.
void EnemyStage::OnStartStage() {
    Mgr::EnemyMgr& enemies = Mgr::EnemyMgr::Instance();
    int dead = 0;
    for (engine::Transform child : transform().children()) {
        if (Enemey* e = child.gameObject().GetComponent<Enemey>()) {
            if (e->enemystate == EnemyState::Death) {
                ++dead; // shot down before its stage began: nothing to wait for
                continue;
            }
            enemies.SetEnemey(e);
        }
    }
    // The body runs at most once: whatever the first entry holds, the return below leaves the
    // method, so the cases after the loop are reached only when the manager's list is empty.
    for (const engine::Ref<Enemey>& first : enemies.enemies) {
        if (Enemey* e = first.Get()) {
            if (EnemyPlayAnimation* anim = e->enemyAnimation.Get()) {
                anim->Move();
            }
        }
        return;
    }
    if (dead > 0) {
        // Every enemy of the stage died on the way here: the stage ends as if the last had just
        // been removed.
        enemies.ScheduleStageEnd();
        return;
    }
    engine::Log::Warning("{} holds no enemy; it ends in 3 s", engine::About{"Stage", gameObject().name()});
    if (Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get()) {
        // GoNextStage finishes whichever stage is current when the delay runs out; it is not told
        // which stage asked.
        gm->DelayExeIEnumerator(kEmptyStageDelay, Mgr::LevelEpoch::Bind(Mgr::Action::Unbound(
                                                      [] { Mgr::LevelStageMgr::Instance().GoNextStage(); })));
    }
}

// Called by GoNextStage before the index moves on. It only moves the player and does not start the
// next stage; without a player or a post it warns, and the index advances all the same.
void EnemyStage::OnFinishedStage() {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    if (player == nullptr) {
        engine::Log::Warning(engine::About{"Stage", gameObject().name()}, "there is no player to move on");
        return;
    }
    if (!nextStartPost) {
        engine::Log::Warning("{} has no nextStartPost; the player stays",
                             engine::About{"Stage", gameObject().name()});
        return;
    }
    player->MoveNextPostion(nextStartPost.position());
}

void FinishingStage::OnStartStage() {
    // If the level or its LevelBase is missing, only the effect is lost: the level still counts as
    // won and the panel still opens.
    engine::GameObject level = Mgr::LevelsMgr::Instance().currentLevelGo;
    if (LevelBase* base = level ? level.GetComponent<LevelBase>() : nullptr) {
        base->OnFinishedLevel();
    } else {
        engine::Log::Warning(engine::About{"Stage", gameObject().name()},
                             "the level in play has no LevelBase");
    }
    // Does nothing when the tally is already closed, so a second finish sends no second result.
    Mgr::LevelPlay::Instance().End(true);
    Mgr::PanelCalls::Open(PanelType::PanelWin);
}

} // namespace Vantrok::GameLogic::Level

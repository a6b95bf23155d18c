#include "game/enemies/EnemyMgr.h"

#include "game/core/GameMgr.h"
#include "game/core/LevelEpoch.h"
#include "game/core/UpCalls.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/enemies/ITurnsToEnemy.h"

#include "engine/physics/Physics.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <optional>

namespace Mgr {

using Vantrok::GameLogic::Enemey;

namespace {
constexpr float kNextTargetDelay = 3.0f;
constexpr float kStageEndDelay = 3.0f;
constexpr float kDestroyDelay = 5.0f;

GameMgr* Game(const char* caller) {
    GameMgr* gm = GameMgr::Instance().Get();
    if (gm == nullptr) {
        engine::Log::Warning("EnemyMgr.{}: there is no GameMgr to run the delayed action", caller);
    }
    return gm;
}
} // namespace

void EnemyMgr::SetEnemey(Enemey* enemyGO) {
    if (enemyGO == nullptr) {
        return;
    }
    const engine::Ref<Enemey> ref(enemyGO);
    if (std::find(enemies.begin(), enemies.end(), ref) == enemies.end()) {
        enemies.push_back(ref);
    }
}

void EnemyMgr::RemoveEnemy(Enemey* enemyGO) {
    if (enemyGO == nullptr) {
        return;
    }
    const engine::Ref<Enemey> ref(enemyGO);
    auto it = std::find(enemies.begin(), enemies.end(), ref);
    if (it == enemies.end()) {
        // An enemy of a stage not yet (or no longer) in play, shot from afar: it stops where it
        // is and can no longer reach the player. It ends no stage: its own stage, when it starts,
        // sees it dead and does not wait for it.
        enemyGO->StopMove();
        return;
    }
    enemies.erase(it);
    engine::Events::Emit("enemy_dead", {{"enemy", enemyGO->gameObject().name()}});
    if (GameMgr* gm = Game("RemoveEnemy")) {
        gm->DelayExeIEnumerator(kNextTargetDelay, LevelEpoch::Bind(Action::Unbound(
                                                      [] { EnemyMgr::Instance().GetClosetEnemy(); })));
    }
    engine::Transform controller = enemyGO->transform().Find("Character Controller");
    engine::BoxCollider* box =
        controller ? controller.gameObject().GetComponent<engine::BoxCollider>() : nullptr;
    if (box != nullptr) {
        box->SetEnabled(false);
    } else {
        engine::Log::Warning(engine::About{"enemy", enemyGO->gameObject().name()},
                             "no box collider on a direct child \"Character Controller\" to switch off");
    }
    engine::Destroy(enemyGO->gameObject(), kDestroyDelay);
    if (enemies.empty()) {
        ScheduleStageEnd();
    }
}

void EnemyMgr::ScheduleStageEnd() {
    // One action, made on first use; each stage end holds it for the level in play only.
    static const Action stageEnd = Action::Unbound([] { StageFlow::GoNextStage(); });
    if (GameMgr* gm = Game("ScheduleStageEnd")) {
        gm->DelayExeIEnumerator(kStageEndDelay, LevelEpoch::Bind(stageEnd));
    }
}

Enemey* EnemyMgr::GetClosetEnemy() {
    GameMgr* gm = GameMgr::Instance().Get();
    engine::Component* player = gm != nullptr ? gm->PlayerAs<engine::Component>() : nullptr;
    Enemey* target = nullptr;
    float best = 0.0f;
    for (const engine::Ref<Enemey>& ref : enemies) {
        Enemey* e = ref.Get();
        if (e == nullptr || e->enemystate == EnemyState::Death) {
            continue; // a dead enemy is never the target: it would walk again
        }
        const float d = player != nullptr
                            ? glm::distance(e->transform().position(), player->transform().position())
                            : 0.0f;
        // "Not farther" so that among equally near enemies the later one wins.
        if (target == nullptr || d <= best) {
            target = e;
            best = d;
        }
    }
    if (target == nullptr) {
        return nullptr;
    }
    if (Vantrok::GameLogic::EnemyPlayAnimation* anim = target->enemyAnimation.Get()) {
        anim->Move();
    }
    if (auto* facing = dynamic_cast<Vantrok::GameLogic::ITurnsToEnemy*>(player)) {
        facing->RotateToEnemey(target);
    } else {
        engine::Log::Warning("EnemyMgr.GetClosetEnemy: there is no player to turn towards the target");
    }
    return target;
}

void EnemyMgr::EnemeyStop() {
    // A copy: StopMove never edits the list, but a destroyed entry is skipped safely either way.
    const std::vector<engine::Ref<Enemey>> snapshot = enemies;
    for (const engine::Ref<Enemey>& ref : snapshot) {
        if (Enemey* e = ref.Get()) {
            e->StopMove();
        }
    }
}

void EnemyMgr::ClearEenemy() {
    enemies.clear();
}

} // namespace Mgr

#include "game/ui/PlayProgress.h"

#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelStageMgr.h"

#include <algorithm>

namespace Vantrok::GameLogic::UI {

namespace {

bool HasEnemies(engine::Transform stage) {
    for (engine::Transform c : stage.children()) {
        if (c.gameObject().GetComponent<Enemey>() != nullptr) {
            return true;
        }
    }
    return false;
}

/// The enemies below a stage (in its groups too) that are not dead.
int AliveBelow(engine::Transform node) {
    int n = 0;
    for (engine::Transform c : node.children()) {
        if (const Enemey* e = c.gameObject().GetComponent<Enemey>()) {
            n += e->enemystate != EnemyState::Death ? 1 : 0;
        } else {
            n += AliveBelow(c);
        }
    }
    return n;
}

} // namespace

PlayProgress ReadPlayProgress() {
    PlayProgress p;
    int registered = 0;
    if (Mgr::EnemyMgr::HasInstance()) {
        for (const auto& ref : Mgr::EnemyMgr::Instance().enemies) {
            if (Enemey* e = ref.Get(); e != nullptr && e->enemystate != EnemyState::Death) {
                ++registered;
            }
        }
    }
    // The stage's last enemy has left the registry; the next stage has not registered its own.
    p.betweenStages = registered == 0;
    p.enemiesLeft = registered;
    if (!Mgr::LevelStageMgr::HasInstance()) {
        return p;
    }
    const Mgr::LevelStageMgr& stages = Mgr::LevelStageMgr::Instance();
    const auto& list = stages.levelStages;
    const int current = stages.CurrentStageIndex();
    // The stages passed were enemy stages (their dead are gone by now); of the rest, those with
    // enemies.
    for (size_t i = 0; i < list.size(); ++i) {
        auto* s = list[i].Get();
        if (s != nullptr && (static_cast<int>(i) < current || HasEnemies(s->transform()))) {
            ++p.stages;
        }
    }
    p.stage = std::min(current, p.stages - 1);
    if (!p.betweenStages) {
        if (current >= 0 && static_cast<size_t>(current) < list.size() && list[current].Get() != nullptr) {
            p.enemiesLeft = std::max(registered, AliveBelow(list[current].Get()->transform()));
        }
        return p;
    }
    // On the way: the first stage from here with enemies standing is the one ahead.
    for (size_t i = static_cast<size_t>(std::max(current, 0)); i < list.size(); ++i) {
        auto* s = list[i].Get();
        const int alive = s != nullptr ? AliveBelow(s->transform()) : 0;
        if (alive > 0) {
            p.nextStageEnemies = alive;
            break;
        }
    }
    return p;
}

} // namespace Vantrok::GameLogic::UI

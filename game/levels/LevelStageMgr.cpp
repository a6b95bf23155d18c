/*
 * Walks the level in play through its stages by an index into a list collected when the level
 * starts. Finishing and starting are separate steps: GoNextStage finishes the stage at the index
 * and moves the index on, and StartNextStage starts the stage found there, so the two have to be
 * called in turn. Other folders reach both through StageFlow.
 */
#include "game/levels/LevelStageMgr.h"

#include "game/core/GameSounds.h"
#include "game/core/UpCalls.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelsMgr.h"

#include "engine/audio/Audio.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

namespace Mgr {

using Vantrok::GameLogic::Level::LevelBase;
using Vantrok::GameLogic::Level::LevelStageBase;

void LevelStageMgr::SetCurrentLevelStage(LevelBase& level) {
    levelStages.clear();
    currentStageIndex = 0;
    // A child without a stage component takes no index: if the second of three children has none,
    // the third becomes stage 1.
    for (engine::Transform child : level.transform().children()) {
        if (LevelStageBase* stage = child.gameObject().GetComponent<LevelStageBase>()) {
            levelStages.emplace_back(stage);
        }
    }
    if (!levelStages.empty()) {
        if (LevelStageBase* first = StageAt(0, "SetCurrentLevelStage")) {
            engine::Events::Emit("stage_start", {{"stage", 1}});
            first->OnStartStage();
        }
    }
}

// Gives null, with a warning naming the caller, for an index outside the list or a stage that has
// since been destroyed.
LevelStageBase* LevelStageMgr::StageAt(int index, const char* caller) {
    if (index < 0 || index >= static_cast<int>(levelStages.size())) {
        return engine::Log::Warned(nullptr, "{}: there is no stage {} in play", caller, index);
    }
    LevelStageBase* stage = levelStages[static_cast<size_t>(index)].Get();
    if (stage == nullptr) {
        engine::Log::Warning("{}: stage {} no longer exists", caller, index);
    }
    return stage;
}

void LevelStageMgr::GoNextStage() {
    if (LevelStageBase* stage = StageAt(currentStageIndex, "GoNextStage")) {
        stage->OnFinishedStage();
        engine::Audio::Play(GameSounds::stage_clear);
    } else {
        // The index stays put here, so calls after the last stage neither advance it nor finish
        // the level again.
        return;
    }
    currentStageIndex += 1;
    // With three stages, finishing index 2 makes the index 3, which ends the level.
    if (currentStageIndex >= static_cast<int>(levelStages.size())) {
        if (LevelBase* level = LevelsMgr::Instance().GetLevel()) {
            level->OnFinishedLevel();
        }
    }
}

void LevelStageMgr::StartNextStage() {
    if (LevelStageBase* stage = StageAt(currentStageIndex, "StartNextStage")) {
        engine::Events::Emit("stage_start", {{"stage", currentStageIndex + 1}});
        stage->OnStartStage();
    }
    // Comes after OnStartStage, where an enemy stage registers its enemies.
    EnemyMgr::Instance().GetClosetEnemy();
}

namespace {
// The stage flow as the folders below call it (game/core/UpCalls.h).
const bool g_answersStageFlow =
    (StageFlow::Answer({.goNextStage = [] { LevelStageMgr::Instance().GoNextStage(); },
                        .startNextStage = [] { LevelStageMgr::Instance().StartNextStage(); }}),
     true);
} // namespace

} // namespace Mgr

#pragma once
// Steps the level in play through its stages.
#include "game/core/SingleBase.h"
#include "game/levels/LevelStageBase.h"

#include "engine/object/Component.h"

#include <vector>

namespace Vantrok::GameLogic::Level {
class LevelBase;
}

namespace Mgr {

class LevelStageMgr : public SingleBase<LevelStageMgr> {
public:
    /// The stages of the level in play, in the child order of the level root.
    std::vector<engine::Ref<Vantrok::GameLogic::Level::LevelStageBase>> levelStages;

    /// Collects the level's stages (its direct children with a stage component) and starts the first.
    void SetCurrentLevelStage(Vantrok::GameLogic::Level::LevelBase& level);
    /// Finishes the stage in play and advances; after the last one the level is finished.
    void GoNextStage();
    /// Starts the stage at the current index and aims at an enemy.
    void StartNextStage();

    int CurrentStageIndex() const { return currentStageIndex; }

private:
    Vantrok::GameLogic::Level::LevelStageBase* StageAt(int index, const char* caller);
    int currentStageIndex = 0;
};

} // namespace Mgr

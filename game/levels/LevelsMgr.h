#pragma once
// The list of levels and the one level clone in play under the scene object "Levels".
#include "game/core/LevelModel.h"
#include "game/core/SingleBase.h"

#include "engine/object/GameObject.h"

#include <string>
#include <vector>

namespace Vantrok::GameLogic::Level {
class LevelBase;
}

namespace Mgr {

class LevelsMgr : public SingleBase<LevelsMgr> {
public:
    LevelsMgr();

    Model::LevelModel levelModel;
    int currentLevelIndex = 0;
    engine::GameObject LevelsParentGo;
    engine::GameObject currentLevelGo;

    void InitLevels();
    /// Takes the start index from the configuration and clones that level.
    void StartLevel();
    /// After a loss: resets the player, the enemies, the colour panel and the camera; clones the level
    /// afresh.
    void RestartLevel();
    /// After a win: resets the player, the colour panel and the camera position; clones the next level.
    void StartNextLevel();
    /// Starts the current level with its configured gun colour.
    void OnStart();
    Vantrok::GameLogic::Level::LevelBase* GetLevel();
    /// Rebuilds the list of distinct enemy colour names of the level in play; returns its length.
    int GetColorTotal();
    std::vector<std::string>& GetTotalColor() { return totalColor; }

    /// A problem that keeps the game from showing a level (empty when there is none).
    const std::string& startProblem() const { return startProblem_; }
    size_t levelCount() const { return levelsGo.size(); }

private:
    void CloneLevel();
    /// Moves currentLevelIndex on past levels that cannot be shown, with a warning for each.
    void SkipUnshowableLevels();
    void ReportStartProblem(const std::string& problem);
    std::vector<engine::GameObject> levelsGo;
    std::vector<std::string> totalColor;
    std::string startProblem_;
};

} // namespace Mgr

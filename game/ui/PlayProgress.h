#pragma once
// How far the level in play has come, as the HUD shows it in play and the lose panel tells it at
// the end: the enemy stages, the one in play, the enemies left in it and, on the walk between
// stages, those of the stage ahead.
namespace Vantrok::GameLogic::UI {

struct PlayProgress {
    int stages = 0;             ///< enemy stages of the level (the finishing stage has none)
    int stage = -1;             ///< the one in play, from 0; -1 for none
    int enemiesLeft = 0;        ///< alive in the stage in play, those still to come out of groups too
    bool betweenStages = false; ///< the stage's last enemy is gone; the next has not begun
    int nextStageEnemies = -1;  ///< between stages: the enemies of the stage ahead (-1: none ahead)
};

/// Reads the level in play from the stage and enemy managers (zeros when there is none).
PlayProgress ReadPlayProgress();

} // namespace Vantrok::GameLogic::UI

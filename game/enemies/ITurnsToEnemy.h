#pragma once
// What the enemies ask of the player, whose code stands above theirs: to turn towards the enemy
// that walks next. The enemies find the player through GameMgr::PlayerAs.
namespace Vantrok::GameLogic {

class Enemey;

class ITurnsToEnemy {
public:
    virtual ~ITurnsToEnemy() = default;
    /// Turns the rig and the aim towards the enemy.
    virtual void RotateToEnemey(Enemey* enemey) = 0;
};

} // namespace Vantrok::GameLogic

#pragma once
// The effects that reward play, one call each from where the thing happens: sparks where a shot
// takes a ball, a puff where a body part falls away, a burst of the enemy's colour when it falls
// apart, a pop where a ball enters the gun. Visual only (engine/render/Particles.h): they change
// nothing in the game and log nothing. The win's celebration is the level's "WinEffect" node.
#include "game/core/Enums.h"

#include "engine/math/Math.h"

namespace Vantrok::GameLogic {
class Enemey;
}

namespace GameEffects {

void BallTaken(const engine::Vec3& at, ColorEeum color);
void PartDisperses(const engine::Vec3& at, ColorEeum color);
void EnemyFallsApart(const Vantrok::GameLogic::Enemey& enemy);
void BallEntersGun(const engine::Vec3& at, ColorEeum color);

} // namespace GameEffects

#pragma once
// The effects that reward play, one call each from where the thing happens: sparks where a shot
// takes a ball, a puff where a body part falls away, a burst of the enemy's colour when it falls
// apart, a pop where a ball enters the gun, and what a shot shows (flash, blocked ring, dust). Visual only
// (engine/render/Particles.h): they change nothing in the game and log nothing. The win's celebration is the
// level's "WinEffect" node.
#include "game/core/Enums.h"

#include "engine/math/Math.h"

namespace GameEffects {

void BallTaken(const engine::Vec3& at, ColorEeum color);
void PartDisperses(const engine::Vec3& at, ColorEeum color);
/// From `centre`, the middle of what is left of the enemy's body.
void EnemyFallsApart(const engine::Vec3& centre, ColorEeum color);
void BallEntersGun(const engine::Vec3& at, ColorEeum color);
/// The flash at a barrel's mouth: a bright core (lives five frames at 60 Hz) and a few sparks
/// thrown along the shot.
void MuzzleFlash(const engine::Vec3& at, const engine::Vec3& direction, const engine::Color& colour);
/// A ring of dots in the blocking ball's colour, square to the shot, opening out round the ball.
void ShotBlocked(const engine::Vec3& at, const engine::Color& colour, const engine::Vec3& direction);
/// A little dust where a shot that took nothing ended.
void ShotMissed(const engine::Vec3& at);

} // namespace GameEffects

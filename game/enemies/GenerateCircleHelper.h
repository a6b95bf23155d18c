#pragma once
// The ball layouts of the enemy bodies: rings, lines, rows and the head ball. Stateless.
// Ring positions are world positions; line, row and head positions are local to the joint's
// "BallParent" holder, whose axes are world-aligned when it is made.
#include "game/core/Enums.h"

#include "engine/object/GameObject.h"

namespace Vantrok::GameLogic {
class EnemyBallBody;
}

namespace Helper {

class GenerateCircleHelper {
public:
    /// Horizontal ring around world point `centerpos`, starting on +X and turning towards +Z, one
    /// ball per whole-degree step 360 / count (so count 16 gives 17 balls). A count outside 1..360
    /// makes no ring (reported).
    static void GenerateCircle(engine::Transform joint, const engine::Vec3& centerpos, int count,
                               float radius, Vantrok::GameLogic::EnemyBallBody& generateBallBody);
    /// Vertical ring in the world Y-Z plane, starting straight above `centerpos`.
    static void GenerateCircleV(engine::Transform joint, const engine::Vec3& centerpos, int count,
                                float radius, Vantrok::GameLogic::EnemyBallBody& generateBallBody);
    /// A straight line of `count` balls; a joint named "Head_M" gets one ball at `centerpos`.
    static void GenerateLine(engine::Transform joint, const engine::Vec3& centerpos, int count, Dir dir,
                             Vantrok::GameLogic::EnemyBallBody& generateBallBody);
    /// A zig-zag row of `count` balls (only Front lays balls).
    static void GenerateRow(engine::Transform joint, const engine::Vec3& centerpos, int count, Dir dir,
                            float span, Vantrok::GameLogic::EnemyBallBody& generateBallBody);
    /// The head ball at local `centerpos`; stored in the enemy's `headBall`.
    static void GenerateHeadBall(engine::Transform joint, const engine::Vec3& centerpos,
                                 Vantrok::GameLogic::EnemyBallBody& generateBallBody);

    /// The joint's "BallParent" holder, made (world-aligned, on the joint) when missing.
    static engine::Transform GetBallParent(engine::Transform joint);

    /// Template path of a colour's ball, or null for a value outside the four colours.
    static const char* BallTemplatePath(ColorEeum color);

private:
    static void Ring(engine::Transform joint, const engine::Vec3& centerpos, int count, float radius,
                     bool vertical, Vantrok::GameLogic::EnemyBallBody& generateBallBody);
    /// One ball: `self` places it at local `centerpos` under the holder, else at world `centerpos`.
    static engine::GameObject GenerateBall(engine::Transform joint, const engine::Vec3& centerpos, bool self,
                                           Vantrok::GameLogic::EnemyBallBody& generateBallBody);
};

} // namespace Helper

#pragma once
// A level's start makes every ball of its enemies: some two thousand in a shipped level, tens of
// thousands in a big one, more than a frame can hold. The enemy bodies that start while their
// level waits for its start tap are made a share a frame (from the level's Update), and whatever is
// left when the start tap comes is made right then, before the first stage starts: a player who
// taps at once gets the level as it always came, one who waits a moment finds it made.
namespace Vantrok::GameLogic {
class EnemyBallBody;
namespace Level {
class LevelBase;
}
} // namespace Vantrok::GameLogic

#include "engine/object/Component.h"
#include "engine/object/World.h"

#include <vector>

namespace Mgr {

/// A body waiting to make its balls, with the placement its joint and the joint's ancestors had
/// when it started: its balls are laid out in that pose, as they would have been then (the joints
/// sway in their idle clips meanwhile).
struct WaitingBody {
    struct Node {
        engine::ObjectId id;
        engine::Vec3 position{0.0f};
        engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        engine::Vec3 scale{1.0f};
    };
    engine::Ref<Vantrok::GameLogic::EnemyBallBody> body;
    std::vector<Node> pose; // the joint first, then its parent, up to the top
};

class LevelStart {
public:
    /// Balls made a frame while a level waits (each body is made whole, so a frame may go a body over).
    static constexpr int kBallsPerFrame = 3000;
    /// Queues the body's balls on its level when that level waits for its start tap; false when the
    /// body is to make them now (no level above it, or the level has started).
    static bool Defer(Vantrok::GameLogic::EnemyBallBody& body);
    /// Makes the queued bodies of `level`, in the order they started, until `balls` balls are made.
    static void MakeSome(Vantrok::GameLogic::Level::LevelBase& level, int balls = kBallsPerFrame);
    /// Makes every queued body of `level`.
    static void MakeAll(Vantrok::GameLogic::Level::LevelBase& level);
};

} // namespace Mgr

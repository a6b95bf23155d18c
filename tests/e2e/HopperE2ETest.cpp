// The gun balls stay in the hopper beside the barrel in the shipped main scene: a full gun's balls,
// come in bursts as shots bring them, all settle in it, and all ride along as the rig moves on to
// the next stage at 12 m/s and turns to targets on either side.
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

#include "engine/tween/Tween.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <string>
#include <vector>

using namespace engine;
using testing_support::GameSession;

using Vantrok::GameLogic::Weapon;

namespace {

// Inside the walls, in the hopper's frame (metres): from the floor's top up to well above the
// walls (a full hopper heaps up), with a ball's radius of slack beside the walls.
bool InHopper(Transform hopper, const GameObject& ball) {
    const Vec3 p = hopper.InverseTransformPoint(ball.transform().position());
    const float radius = 0.0075f;
    const float half = 0.033f + radius;
    return glm::abs(p.x) < half && glm::abs(p.z) < half && p.y > -radius && p.y < 0.3f;
}

int CountIn(Transform hopper, const std::vector<GameObject>& balls) {
    int n = 0;
    for (const GameObject& b : balls) {
        n += b && InHopper(hopper, b) ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(HopperE2ETest, GunBallsStayInTheHopperThroughAStageMoveAndTheTurns) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    game.Frames(30);
    Weapon* weapon = game.Player()->GetWeapon<Weapon>();
    ASSERT_NE(weapon, nullptr);
    const Transform hopper = weapon->transform().Find("Hopper");
    ASSERT_TRUE(hopper);
    // A shot's balls reach the gun in one frame: bursts of 20, a few frames apart, until the gun
    // holds as many as it takes.
    for (size_t i = 0; i < Weapon::kMaxGunBalls; ++i) {
        Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                         Msg::MsgParams{ColorEeum::Red});
        if (i % 20 == 19) {
            game.Frames(10);
        }
    }
    game.Frames(120);
    const std::vector<GameObject> balls = weapon->GunBalls();
    ASSERT_EQ(balls.size(), Weapon::kMaxGunBalls);
    const int before = CountIn(hopper, balls);
    ASSERT_EQ(before, static_cast<int>(balls.size())) << "the balls settle in the hopper at rest";

    const Transform rig = game.Player()->MainCamera;
    const float startZ = rig.position().z;
    game.KillRegisteredEnemies();
    bool arrived = false;
    int fewest = before;
    for (int frame = 0; frame < 9 * 60; ++frame) {
        game.Frames(1);
        arrived = arrived || rig.position().z > startZ + 23.9f;
        fewest = std::min(fewest, CountIn(hopper, balls));
    }
    EXPECT_TRUE(arrived);
    // Turns to targets to either side, as the rig makes them: half a second each.
    for (float yaw : {60.0f, -45.0f, 0.0f}) {
        Tween::Rotate(rig, EulerToQuat(Vec3(0.0f, yaw, 0.0f)), 0.5f);
        for (int frame = 0; frame < 90; ++frame) {
            game.Frames(1);
            fewest = std::min(fewest, CountIn(hopper, balls));
        }
    }
    EXPECT_EQ(fewest, before) << "balls left the hopper on the way";
    EXPECT_EQ(CountIn(hopper, balls), before) << "balls lie outside the hopper after the move";
}

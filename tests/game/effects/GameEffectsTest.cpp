// The effects the game shows: sparks where a shot takes a ball, a pop where a ball enters the gun,
// a puff where a body part falls away, a burst of the enemy's colour when it falls apart.
#include "game/core/GameMgr.h"
#include "game/player/BallScript.h"
#include "tests/game/enemies/ShotFixture.h"

#include "engine/input/Input.h"
#include "engine/render/Particles.h"

namespace shot_test {
namespace {

using engine::GameObject;
using engine::Vec3;
using Vantrok::GameLogic::BallScript;

class GameEffectsTest : public ShotTest {
protected:
    std::vector<engine::ParticleInstance> Particles() const {
        std::vector<engine::ParticleInstance> out;
        engine::ParticleSystem::Current()->AppendTo(out);
        return out;
    }
    /// Particles within `r` of `at`, and how many of them carry `colour`'s hue (brightened
    /// colours count: the sparks are paler than the balls).
    std::pair<int, int> Near(const Vec3& at, float r, const engine::Color& colour) const {
        int n = 0, hue = 0;
        for (const auto& p : Particles()) {
            if (glm::distance(p.position, at) <= r) {
                ++n;
                const Vec3 c(p.color), k(colour);
                hue +=
                    glm::dot(glm::normalize(c - Vec3(std::min({c.x, c.y, c.z}))), glm::normalize(k)) > 0.9f;
            }
        }
        return {n, hue};
    }
    engine::Color Table(ColorEeum c) const { return Mgr::GameMgr::Instance()->ColorOf(c); }
};

TEST_F(GameEffectsTest, AShotSparksWhereItTakesABallAndTheBallPopsIntoTheGun) {
    engine::Input::Feed({engine::InputEvent::Kind::PointerMove, engine::Vec2(640, 360), {}});
    Frames(1);
    GameObject ball = world.CreateObject("Ball");
    ball.transform().SetPosition(Vec3(0, 1, -7));
    ball.SetLayer(engine::LayerMask::NameToLayer("EnemyBody"));
    ball.AddComponent<engine::SphereCollider>()->radius = 0.05f;
    ball.AddComponent<BallScript>()->colorEeum = ColorEeum::Red;
    Frames(1);
    engine::ParticleSystem::Current()->Clear();
    rig.Player()->OpenFire();
    const auto [sparks, red] = Near(Vec3(0, 1, -7), 0.05f, Table(ColorEeum::Red));
    EXPECT_GT(sparks, 0) << "sparks at the taken ball";
    EXPECT_EQ(red, sparks) << "in the ball's colour";
    Frames(50); // the ball's wait, flight and arrival (0.7 s) and the sparks' short life
    ASSERT_FALSE(ball);
    const Vec3 collect = rig.gun.GetChild(0).Find("CollectPoint").position();
    EXPECT_GT(Near(collect, 0.3f, Table(ColorEeum::Red)).first, 0) << "a pop where it entered the gun";
}

TEST_F(GameEffectsTest, APartFallingAwayPuffsAndAnEnemyFallingApartBurstsInItsColour) {
    Vantrok::GameLogic::Enemey* e = PrefabEnemy("Enemy", Vec3(0, 0, 5), ColorEeum::Blue);
    Frames(2);
    ASSERT_NE(e, nullptr);
    engine::ParticleSystem::Current()->Clear();
    // The left hand loses its last ball: that part falls away.
    auto* wrist = Body(e, CharacterJoint::Wrist_L);
    ASSERT_NE(wrist, nullptr);
    const Vec3 hand = wrist->transform().position();
    while (!wrist->listBallSript.empty()) {
        wrist->RemoveBall(wrist->listBallSript.back());
    }
    EXPECT_GT(Near(hand, 0.2f, Table(ColorEeum::Blue)).first, 0) << "a puff at the hand";
    EXPECT_LT(Particles().size(), 30u) << "only that part's puff";

    engine::ParticleSystem::Current()->Clear();
    e->DisperseAllBall();
    const auto [burst, blue] = Near(e->transform().position() + Vec3(0, 1, 0), 1.5f, Table(ColorEeum::Blue));
    EXPECT_GT(burst, 40) << "a burst around the body";
    EXPECT_GT(blue, burst / 2) << "most of it the enemy's colour";
}

} // namespace
} // namespace shot_test

// Enemy motion: the turn towards the player, the walk in the node's own axes, the prone stop.
#include "tests/game/enemies/ShotFixture.h"

#include "engine/anim/Animator.h"

#include <cmath>

namespace shot_test {
namespace {

using engine::Vec3;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyMove;
using Vantrok::GameLogic::EnemyPlayAnimation;

// a - b in degrees, in (-180, 180].
float AngleGap(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

// A point `distance` from the player such that the player lies at `heading` degrees from it
// (0 = +Z, 90 = +X), a metre lower.
Vec3 PlaceSeeingPlayerAt(const Vec3& player, float heading, float distance) {
    const float r = glm::radians(heading);
    return player - distance * Vec3(std::sin(r), 0.0f, std::cos(r)) + Vec3(0.0f, -1.0f, 0.0f);
}

class EnemyMotionTest : public ShotTest {
protected:
    Vec3 PlayerPosition() const { return rig.Player()->transform().position(); }
    static EnemyPlayAnimation* Animation(Enemey* e) { return e->enemyAnimation.Get(); }
};

TEST_F(EnemyMotionTest, MoveTurnsTheModelToTheHeadingMinus180InHalfASecondTheShortWay) {
    // Out-quadratic easing is three quarters of the way at half time.
    const struct {
        const char* label;
        float startYaw; // the model's local yaw before Move
        float heading;  // of the player as the enemy sees it
        float halfway;  // local yaw after 0.25 s
        float end;      // local yaw after 0.5 s: heading - 180
    } cases[] = {
        {"player straight behind the turned node", 90.0f, 180.0f, 22.5f, 0.0f},
        {"the short way across 0", 340.0f, 200.0f, 10.0f, 20.0f},
        {"the short way down through 0", 0.0f, 90.0f, 292.5f, 270.0f},
        {"nearly half a turn is still the short way", 10.0f, 0.0f, 137.5f, 180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Enemey* e =
            MakeEnemy("Turner", PlaceSeeingPlayerAt(PlayerPosition(), c.heading, 10.0f), ColorEeum::Red, {});
        Frames(1);
        EnemyPlayAnimation* anim = Animation(e);
        ASSERT_NE(anim, nullptr);
        anim->transform().SetLocalEulerAngles(Vec3(0.0f, c.startYaw, 0.0f));
        anim->Move();
        EXPECT_TRUE(Move(e)->isMove);
        Frames(15);
        EXPECT_NEAR(AngleGap(anim->transform().localEulerAngles().y, c.halfway), 0.0f, 4.0f);
        Frames(16);
        EXPECT_NEAR(AngleGap(anim->transform().localEulerAngles().y, c.end), 0.0f, 0.01f);
        EXPECT_NEAR(anim->transform().localEulerAngles().x, 0.0f, 0.01f);
        EXPECT_NEAR(AngleGap(anim->transform().localEulerAngles().z, 0.0f), 0.0f, 0.01f);
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(EnemyMotionTest, AWalkingEnemyStepsHalfAMetreASecondAwayFromThePlayerInItsOwnAxes) {
    const struct {
        const char* label;
        float nodeYaw;  // of "Character Controller"
        Vec3 offset;    // of the enemy from the player
        Vec3 perSecond; // the world step of one second
    } cases[] = {
        {"turned round: straight at the player", 180.0f, Vec3(0, -1, 10), Vec3(0, 0, -0.5f)},
        {"turned round: at the player from the side", 180.0f, Vec3(6, 0, 8), Vec3(-0.3f, 0, -0.4f)},
        {"turned a quarter: away read in its own axes", 90.0f, Vec3(0, 2, 100), Vec3(0.5f, 0, 0)},
        {"right above the player: nowhere to go", 180.0f, Vec3(0, 3, 0), Vec3(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Enemey* e = MakeEnemy("Walker", PlayerPosition() + c.offset, ColorEeum::Red, {});
        Frames(1);
        EnemyMove* move = Move(e);
        move->transform().SetLocalEulerAngles(Vec3(0.0f, c.nodeYaw, 0.0f));
        const Vec3 start = move->transform().position();
        move->isMove = true;
        Frames(50, 0.02f); // 50 physics steps of 0.02 s
        const Vec3 step = move->transform().position() - start;
        EXPECT_NEAR(step.x, c.perSecond.x, 0.011f);
        EXPECT_NEAR(step.y, c.perSecond.y, 1e-5f);
        EXPECT_NEAR(step.z, c.perSecond.z, 0.011f);
        EXPECT_TRUE(std::isfinite(step.x) && std::isfinite(step.z));
        move->isMove = false;
        const Vec3 stopped = move->transform().position();
        Frames(10, 0.02f);
        EXPECT_EQ(move->transform().position(), stopped) << "a stopped enemy stays put";
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(EnemyMotionTest, ProneStopsTheEnemyAndOnlyAnActiveAnimationControllerCrawlsOn) {
    const struct {
        const char* label;
        bool controllerActive;
        bool crawls; // cries, goes prone and moves again 0.8 s later
    } cases[] = {
        {"active controller", true, true},
        {"inactive controller", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Enemey* e = PrefabEnemy("Kneeless", Vec3(0, 0, 5), ColorEeum::Red);
        Frames(2);
        EnemyPlayAnimation* anim = Animation(e);
        ASSERT_NE(anim, nullptr);
        engine::Animator* animator = anim->_Animator.Get();
        ASSERT_NE(animator, nullptr);
        Move(e)->isMove = true;
        anim->gameObject().SetActive(c.controllerActive);
        log.Clear();
        anim->Prone();
        EXPECT_FALSE(Move(e)->isMove);
        Frames(45); // 0.75 s: still waiting
        EXPECT_FALSE(Move(e)->isMove);
        Frames(9);
        EXPECT_EQ(Move(e)->isMove, c.crawls);
        EXPECT_EQ(e->enemyEmotionState, c.crawls ? EnemyEmotionState::Cry : EnemyEmotionState::Normal);
        EXPECT_EQ(animator->GetBool("IsProne"), c.crawls);
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

} // namespace
} // namespace shot_test

// The real enemy prefab's generated balls form one body in every clip: neighbouring body parts
// (shin and foot, thigh and hip, forearm and wrist, ...) never drift more than about a ball apart;
// the idle stands with its arms down and its feet on the ground; the walk swings the arms against
// the legs.
#include "tests/game/enemies/ShotFixture.h"

#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shot_test {
namespace {

using engine::Vec3;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

constexpr float kBallDiameter = 0.06f; // the ball templates' collider and drawn size

struct Neighbours {
    CharacterJoint a;
    CharacterJoint b;
};

// Each part listed here must have balls. Gap() returns a huge number for an empty part, which
// fails the test, so the toes, which get no balls, are left out.
constexpr Neighbours kNeighbours[] = {
    {CharacterJoint::Head, CharacterJoint::Neck},
    {CharacterJoint::Neck, CharacterJoint::Chest},
    {CharacterJoint::Chest, CharacterJoint::Spine},
    {CharacterJoint::Spine, CharacterJoint::Hip_L},
    {CharacterJoint::Spine, CharacterJoint::Hip_R},
    {CharacterJoint::Chest, CharacterJoint::Shoulder_L},
    {CharacterJoint::Shoulder_L, CharacterJoint::Elbow_L},
    {CharacterJoint::Elbow_L, CharacterJoint::Wrist_L},
    {CharacterJoint::Chest, CharacterJoint::Shoulder_R},
    {CharacterJoint::Shoulder_R, CharacterJoint::Elbow_R},
    {CharacterJoint::Elbow_R, CharacterJoint::Wrist_R},
    {CharacterJoint::Hip_L, CharacterJoint::Knee_L},
    {CharacterJoint::Knee_L, CharacterJoint::Ankle_L},
    {CharacterJoint::Hip_R, CharacterJoint::Knee_R},
    {CharacterJoint::Knee_R, CharacterJoint::Ankle_R},
};

class BodyShapeTest : public ShotTest {
protected:
    // The frame has to run before the lookups, as the balls are generated during it. A failed
    // ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use enemy and animator
    // without checking them.
    void SetUp() override {
        ShotTest::SetUp();
        enemy = PrefabEnemy("Enemy", Vec3(0, 0, 5), ColorEeum::Blue);
        Frames(1);
        ASSERT_NE(enemy, nullptr);
        animator = enemy->gameObject().GetComponentInChildren<engine::Animator>();
        ASSERT_NE(animator, nullptr);
    }

    // Returns the world positions at this moment, so it has to be called again after each batch of
    // frames. A part without a body gives an empty list.
    std::vector<Vec3> Balls(CharacterJoint kind) const {
        std::vector<Vec3> out;
        if (EnemyBallBody* b = Body(enemy, kind)) {
            for (engine::GameObject ball : b->listBallSript) {
                out.push_back(ball.transform().position());
            }
        }
        return out;
    }

    /// Surface-to-surface distance between the closest balls of two parts.
    float Gap(CharacterJoint a, CharacterJoint b) const {
        float best = std::numeric_limits<float>::max();
        for (const Vec3& p : Balls(a)) {
            for (const Vec3& q : Balls(b)) {
                best = std::min(best, glm::distance(p, q));
            }
        }
        // Turns the distance between centres into a gap between surfaces: centres 0.06 apart touch
        // and give 0, overlapping balls give a negative value, and 0.12 apart gives 0.06, the most
        // the drift test accepts.
        return best - kBallDiameter;
    }

    // Measures ball centres, not their undersides, so a ball of radius 0.03 resting exactly on y =
    // 0 gives 0.03.
    float LowestBall() const {
        float low = std::numeric_limits<float>::max();
        for (auto& ref : enemy->generateBallBodies) {
            for (engine::GameObject ball : ref.Get()->listBallSript) {
                low = std::min(low, ball.transform().position().y);
            }
        }
        return low;
    }

    Vec3 Mean(CharacterJoint kind) const {
        Vec3 sum(0.0f);
        const std::vector<Vec3> balls = Balls(kind);
        for (const Vec3& p : balls) {
            sum += p;
        }
        // The divisor is at least 1, so a part with no balls yields the origin instead of a
        // division by zero.
        return sum / static_cast<float>(std::max<size_t>(1, balls.size()));
    }

    Enemey* enemy = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(BodyShapeTest, NoPartDriftsMoreThanABallFromItsNeighbourInAnyClip) {
    struct Case {
        const char* state;
        float cycle;
    };
    for (const Case& c :
         {Case{"Idle", 2.0f}, Case{"Walk", 1.0f}, Case{"HitWalk", 1.4f}, Case{"Prone", 1.6f}}) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(animator->Play(c.state));
        for (int s = 0; s < 12; ++s) {
            // Twelve samples spread over one cycle at 60 frames per second: 10 frames apart for
            // Idle, 5 for Walk, 7 for HitWalk and 8 for Prone. Rounding matters because a float
            // product just below a whole number would otherwise lose a frame on every sample.
            Frames(static_cast<int>(std::lround(c.cycle * 60.0f / 12.0f)));
            for (const Neighbours& n : kNeighbours) {
                EXPECT_LE(Gap(n.a, n.b), kBallDiameter)
                    << kCharacterJointNames[static_cast<size_t>(n.a)] << " - "
                    << kCharacterJointNames[static_cast<size_t>(n.b)] << " at sample " << s;
            }
            // Balls rest on the ground, neither under it nor floating.
            EXPECT_GT(LowestBall(), -0.005f) << "sample " << s;
            EXPECT_LT(LowestBall(), 0.05f) << "sample " << s;
        }
    }
}

TEST_F(BodyShapeTest, IdleHangsTheArmsDownTheSides) {
    ASSERT_TRUE(animator->Play("Idle"));
    Frames(30);
    for (auto [shoulder, wrist] : {std::pair{CharacterJoint::Shoulder_L, CharacterJoint::Wrist_L},
                                   std::pair{CharacterJoint::Shoulder_R, CharacterJoint::Wrist_R}}) {
        // The mean of a part's balls stands for its position, so the check does not depend on
        // which ball happens to be lowest or outermost.
        const Vec3 s = Mean(shoulder);
        const Vec3 w = Mean(wrist);
        EXPECT_GT(s.y - w.y, 0.3f) << "the hand hangs well below the shoulder";
        EXPECT_LT(std::abs(w.x - enemy->transform().position().x), 0.35f) << "the hand stays by the hips";
    }
}

TEST_F(BodyShapeTest, WalkSwingsEachArmAgainstItsLeg) {
    ASSERT_TRUE(animator->Play("Walk"));
    // Over a cycle, each hand's forward offset moves opposite to its own foot's.
    for (auto [wrist, ankle] : {std::pair{CharacterJoint::Wrist_L, CharacterJoint::Ankle_L},
                                std::pair{CharacterJoint::Wrist_R, CharacterJoint::Ankle_R}}) {
        SCOPED_TRACE(kCharacterJointNames[static_cast<size_t>(wrist)]);
        float handRange = 0.0f;
        float together = 0.0f;
        std::vector<float> hand;
        std::vector<float> foot;
        for (int s = 0; s < 12; ++s) {
            // Twelve steps of 5 frames make 60 frames, one full Walk cycle of 1 second, so the
            // means taken below are not biased towards one half of the swing.
            Frames(5);
            hand.push_back(Mean(wrist).z);
            foot.push_back(Mean(ankle).z);
        }
        const auto mean = [](const std::vector<float>& v) {
            float sum = 0.0f;
            for (float x : v) {
                sum += x;
            }
            return sum / static_cast<float>(v.size());
        };
        const float mh = mean(hand);
        const float mf = mean(foot);
        for (size_t i = 0; i < hand.size(); ++i) {
            // The largest distance from the mean, which is about half of the full swing from back
            // to front.
            handRange = std::max(handRange, std::abs(hand[i] - mh));
            // Sums the products of the two offsets from their means, as a covariance does. A hand
            // 0.1 ahead while the foot is 0.1 behind adds -0.01, and both on the same side adds a
            // positive amount, so a negative total means they mostly move in opposition. Taking
            // the means off first removes the enemy's own position at z = 5.
            together += (hand[i] - mh) * (foot[i] - mf);
        }
        EXPECT_GT(handRange, 0.08f) << "the hand swings visibly";
        EXPECT_LT(together, 0.0f) << "the hand goes back while the foot goes forward";
    }
}

} // namespace
} // namespace shot_test

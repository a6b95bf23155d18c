// Enemy state and dispersal: the per-body rules, prone, falling apart, death and emotions.
#include "game/enemies/EnemyMgr.h"
#include "game/player/BallScript.h"
#include "tests/game/enemies/ShotFixture.h"

#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "tests/support/TempAssets.h"

namespace shot_test {
namespace {

using engine::Vec3;
using Vantrok::GameLogic::BallScript;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

class EnemyStateTest : public ShotTest {};

// The assertion at the head of the inner loop runs before each removal, so a spine that disperses
// one ball too early fails just as a late one does. With one ring, 10 taken leave 7 of 17 (0.412)
// and the state must still be None; the 11th leaves 6 and must tip it. Five rings test the edge
// itself: 35 of 85 (0.412) holds, 34 of 85 (exactly 0.4) falls apart.
TEST_F(EnemyStateTest, ASpineDispersesWhenFortyPercentOrLessIsLeft) {
    struct Case {
        int rings;
        int takenWhenDispersed;
    };
    // 17 balls: 6 left (0.353) after the 11th; 34: 13 left after the 21st; 85: exactly 34 left.
    const Case cases[] = {{1, 11}, {2, 21}, {5, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rings) + " rings");
        // No ball is taken from the head body, so the death below comes from the spine alone and
        // not from the rule that an enemy dies once its bodies have all dispersed.
        Enemey* e = MakeEnemy("E", Vec3(0), ColorEeum::Red,
                              {{CharacterJoint::Spine, c.rings}, {CharacterJoint::Head, 1}});
        Frames(1);
        EnemyBallBody* spine = Body(e, CharacterJoint::Spine);
        for (int taken = 1; taken <= c.takenWhenDispersed; ++taken) {
            ASSERT_EQ(spine->disperseState, EnemyDisperseState::None) << "after " << taken - 1;
            spine->RemoveBall(spine->listBallSript.front());
        }
        EXPECT_EQ(spine->disperseState, EnemyDisperseState::Disperse);
        // The record and the body each hold a state, and both must change. Index 0 is the spine
        // because MakeEnemy keeps the order of the records it is given.
        EXPECT_EQ(e->jointInfos[0].disperseState, EnemyDisperseState::Disperse);
        EXPECT_EQ(e->enemystate, EnemyState::Death);
        EXPECT_FALSE(e->headBall.activeSelf()) << "falling apart hides the head ball";
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(EnemyStateTest, FallingApartReleasesEveryBallJointByJointAfterItsDelay) {
    Enemey* e = MakeEnemy("E", Vec3(0, 0, 5), ColorEeum::Red,
                          {{CharacterJoint::Spine, 1, 0, 0.0f},
                           {CharacterJoint::Hip_L, 3, 0, 0.5f},
                           {CharacterJoint::Head, 1}});
    // MakeEnemy does not call the manager itself, so the enemy is registered here; the check for
    // an empty list after the death needs an entry that can go.
    Mgr::EnemyMgr::Instance().SetEnemey(e);
    Frames(1);
    EnemyBallBody* spine = Body(e, CharacterJoint::Spine);
    EnemyBallBody* hip = Body(e, CharacterJoint::Hip_L);
    // A copy, not a reference: the release empties the body's own list, and the checks below still
    // need the balls by index.
    const std::vector<engine::GameObject> hipBalls = hip->listBallSript;
    ASSERT_EQ(hipBalls.size(), 12u);
    // Each pass takes front() afresh, which relies on ChangeBallState pulling the ball out of the
    // list at once. Eleven of the 17 balls is the spine's tipping point.
    for (int i = 0; i < 11; ++i) {
        spine->listBallSript.front().GetComponent<BallScript>()->ChangeBallState(0.2f);
    }
    EXPECT_EQ(e->enemystate, EnemyState::Death);
    EXPECT_TRUE(Mgr::EnemyMgr::Instance().enemies.empty()) << "the death hands the enemy over";
    Frames(3);
    EXPECT_TRUE(spine->listBallSript.empty()) << "the spine's own delay is 0: released at once";
    EXPECT_EQ(hip->listBallSript.size(), 12u) << "the hip waits its 0.5 s";
    Frames(30);
    EXPECT_TRUE(hip->listBallSript.empty());
    // Released last index first, each loose with a wait of 0.505 - 0.01 * index seconds.
    for (engine::GameObject ball : hipBalls) {
        EXPECT_FALSE(ball.transform().parent());
        EXPECT_EQ(ball.layer(), 0);
        EXPECT_NE(ball.GetComponent<engine::Rigidbody>(), nullptr);
    }
    Frames(25); // ~0.42 s after the release: indices 11..9 (waits 0.395..0.415) fly, 0 does not
    EXPECT_TRUE(hipBalls[11].GetComponent<BallScript>()->IsMoving());
    EXPECT_FALSE(hipBalls[0].GetComponent<BallScript>()->IsMoving());
    // Six frames add 0.1 s, which makes about 0.52 s since the release and passes the 0.505 s wait
    // of index 0.
    Frames(6);
    EXPECT_TRUE(hipBalls[0].GetComponent<BallScript>()->IsMoving());
}

TEST_F(EnemyStateTest, AnEmptiedKneeMakesTheEnemyProneAndCry) {
    // The prefab is used because the test reads an Animator, which MakeEnemy does not add.
    Enemey* e = PrefabEnemy("Enemy", Vec3(0, 0, 5), ColorEeum::Red);
    Frames(2);
    auto* animator = e->enemyAnimation->_Animator.Get();
    ASSERT_NE(animator, nullptr);
    // Sets isMove first, so that finding it false once the knee is empty shows that going prone
    // cleared it.
    e->enemyAnimation->Move();
    EnemyBallBody* knee = Body(e, CharacterJoint::Knee_L);
    while (!knee->listBallSript.empty()) {
        knee->listBallSript.back().GetComponent<BallScript>()->ChangeBallState(0.2f);
    }
    EXPECT_EQ(knee->disperseState, EnemyDisperseState::Disperse);
    EXPECT_EQ(e->enemystate, EnemyState::Normal) << "a knee does not kill";
    EXPECT_FALSE(Move(e)->isMove) << "prone stops the enemy at once";
    EXPECT_EQ(e->enemyEmotionState, EnemyEmotionState::Normal);
    // The crawl is due 0.8 s after the knee is emptied: 47 frames are 0.783 s and 49 are 0.817 s,
    // so the two waits bracket it.
    Frames(47); // 0.78 s
    EXPECT_FALSE(animator->GetBool("IsProne"));
    Frames(2);
    EXPECT_TRUE(animator->GetBool("IsProne"));
    EXPECT_EQ(e->enemyEmotionState, EnemyEmotionState::Cry);
    EXPECT_TRUE(Move(e)->isMove) << "it crawls on";
    const engine::Quat q = e->headBall.transform().localRotation();
    // A quaternion and its negative are the same turn, so the dot product is compared with 1
    // without its sign.
    EXPECT_NEAR(std::abs(glm::dot(q, engine::EulerToQuat(Vec3(-40, 0, -180)))), 1.0f, 1e-4f)
        << "the face tilts";
    auto face = e->headBall.GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial(0)->GetTexture(
        "_BaseMap");
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->Name().find("Emoticon/2"), std::string::npos) << face->Name();
}

// Toes_L has neither rings nor balls, so the knee is the one body with balls to lose. A neck in
// the same position kills the enemy in the next test; here the emptied knee must stop it and leave
// its state Normal.
TEST_F(EnemyStateTest, AKneeThatIsTheLastBodyLeavesTheEnemyAliveButProne) {
    Enemey* e =
        MakeEnemy("E", Vec3(0), ColorEeum::Red, {{CharacterJoint::Toes_L}, {CharacterJoint::Knee_L, 1}});
    Frames(1);
    EnemyBallBody* knee = Body(e, CharacterJoint::Knee_L);
    while (!knee->listBallSript.empty()) {
        knee->RemoveBall(knee->listBallSript.back());
    }
    EXPECT_EQ(e->enemystate, EnemyState::Normal);
    EXPECT_FALSE(Move(e)->isMove);
}

TEST_F(EnemyStateTest, AnEnemyWhoseBodiesHaveAllDispersedDiesAndIsDestroyedFiveSecondsLater) {
    Enemey* e =
        MakeEnemy("E", Vec3(0), ColorEeum::Red, {{CharacterJoint::Neck, 0, 2}, {CharacterJoint::Toes_R}});
    Enemey* other = MakeEnemy("Other", Vec3(0, 0, 3), ColorEeum::Red, {{CharacterJoint::Neck, 0, 1}});
    Mgr::EnemyMgr::Instance().SetEnemey(e);
    Mgr::EnemyMgr::Instance().SetEnemey(other);
    Frames(1);
    // The pointer e must not be used once the object is destroyed, but this handle can still be
    // asked: it then tests false, which the last check relies on.
    const engine::GameObject go = e->gameObject();
    EnemyBallBody* neck = Body(e, CharacterJoint::Neck);
    neck->RemoveBall(neck->listBallSript.back());
    EXPECT_EQ(e->enemystate, EnemyState::Normal) << "one ball left";
    neck->RemoveBall(neck->listBallSript.back());
    EXPECT_EQ(e->enemystate, EnemyState::Death);
    EXPECT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), 1u);
    EXPECT_FALSE(go.transform()
                     .Find("Character Controller")
                     .gameObject()
                     .GetComponent<engine::BoxCollider>()
                     ->enabled());
    // Once dead, further removals change nothing.
    neck->RemoveBall(engine::GameObject());
    EXPECT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), 1u);
    // Counted from the death, the waits add up to 179, 182, 297 and 305 frames, or 2.98, 3.03,
    // 4.95 and 5.08 s. The first pair closes in on the 3 s targeting delay, the second on the 5 s
    // destruction delay.
    Frames(179); // 2.98 s: the targeting pass has not run yet
    EXPECT_FALSE(Move(other)->isMove);
    Frames(3);
    EXPECT_TRUE(Move(other)->isMove) << "3 s after the death the next target walks";
    Frames(115); // 4.9 s
    EXPECT_TRUE(go);
    Frames(8);
    EXPECT_FALSE(go) << "destroyed 5 s after the death";
}

TEST_F(EnemyStateTest, EmotionsFollowTheirRules) {
    Enemey* e = PrefabEnemy("Enemy", Vec3(0, 0, 5), ColorEeum::Red);
    Frames(2);
    auto* animator = e->enemyAnimation->_Animator.Get();
    auto face = [&] {
        return e->headBall.GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial(0)->GetTexture(
            "_BaseMap");
    };
    log.Clear();
    e->ChangeEmotion(EnemyEmotionState::Angry);
    EXPECT_EQ(e->enemyEmotionState, EnemyEmotionState::Angry);
    // The faces come by path from the renderer's cache: the very texture every other user gets.
    EXPECT_EQ(face(), engine::LoadTextureResource("Emoticon/1"));
    ASSERT_TRUE(face());
    EXPECT_EQ(face()->Name(), "Emoticon/1");
    EXPECT_TRUE(animator->GetBool("IsWalkByHit"));
    e->ChangeEmotion(EnemyEmotionState::Cry);
    EXPECT_EQ(face(), engine::LoadTextureResource("Emoticon/2"));
    e->ChangeEmotion(EnemyEmotionState::Angry);
    e->ChangeEmotion(EnemyEmotionState::Normal);
    EXPECT_EQ(e->enemyEmotionState, EnemyEmotionState::Cry) << "Cry is final";
    EXPECT_EQ(face(), engine::LoadTextureResource("Emoticon/2"));
    // The text after << is evaluated only when the check fails, so lines()[0] is not read from an
    // empty log.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    // Without a head ball nothing changes.
    Enemey* bare = MakeEnemy("Bare", Vec3(0), ColorEeum::Red, {{CharacterJoint::Neck, 0, 1}});
    Frames(1);
    bare->ChangeEmotion(EnemyEmotionState::Angry);
    EXPECT_EQ(bare->enemyEmotionState, EnemyEmotionState::Normal);
}

TEST_F(EnemyStateTest, AMissingFaceTextureIsNamedInOneWarningAndTheEnemyStillReacts) {
    const struct {
        EnemyEmotionState emotion;
        const char* path;
    } cases[] = {{EnemyEmotionState::Angry, "Emoticon/1"}, {EnemyEmotionState::Cry, "Emoticon/2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Enemey* e = PrefabEnemy("Faceless", Vec3(0, 0, 5), ColorEeum::Red);
        Frames(2);
        // Created after the prefab has loaded and run its two frames, because the enemy itself
        // needs the shipped assets. It is local to the loop body, so it is gone before the next
        // pass loads the prefab again.
        testing_support::TempAssets empty; // from here on no picture can be found
        log.Clear();
        e->ChangeEmotion(c.emotion);
        EXPECT_EQ(e->enemyEmotionState, c.emotion);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, std::string("enemy \"Faceless\": no face texture at \"") + c.path +
                                           "\"; the face stays as it is");
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

} // namespace
} // namespace shot_test

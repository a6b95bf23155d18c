// Ball-body layouts: ring counts and positions, lines and rows, the holder, the head ball, the
// real enemy prefab, and bad records.
#include "game/enemies/GenerateCircleHelper.h"
#include "game/player/BallScript.h"
#include "tests/game/enemies/ShotFixture.h"
#include "tests/support/TempAssets.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

#include <cmath>

namespace shot_test {
namespace {

using engine::Vec3;
using Helper::GenerateCircleHelper;
using Vantrok::GameLogic::BallScript;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

constexpr float kEps = 1e-4f;

// The tolerance applies to each axis on its own, not to the distance, so a failure shows which
// coordinate is off.
void ExpectNear(const Vec3& a, const Vec3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
}

class GenerationTest : public ShotTest {
protected:
    /// A bare body (kind None, so its own start-up lays nothing) on a joint, started.
    EnemyBallBody* BareBody(const std::string& jointName = "Joint", const Vec3& pos = Vec3(1, 2, 3)) {
        engine::GameObject joint = world.CreateObject(jointName);
        joint.transform().SetPosition(pos);
        auto* body = joint.AddComponent<EnemyBallBody>();
        // The colour is set before the frame that starts the body, and the balls generated later
        // are expected to carry it.
        body->enemyColor = ColorEeum::Red;
        Frames(1);
        return body;
    }
};

// The counts in the table fit a step of 360 / count cut to whole degrees, with enough balls to go
// all the way round. For 7 the step is 51 degrees, seven steps reach only 357, and an eighth ball
// is needed. For 16 the step is 22 and 360 / 22 = 16.4 gives 17 balls. Counts that divide 360,
// such as 12 or 40, come out unchanged.
TEST_F(GenerationTest, RingBallCountIsTheSmallestCoverOfWholeDegreeSteps) {
    const std::pair<int, int> cases[] = {{1, 1},   {4, 4},   {5, 5},   {6, 6},   {7, 8},   {12, 12},
                                         {16, 17}, {20, 20}, {28, 30}, {32, 33}, {40, 40}, {360, 360}};
    for (auto [count, balls] : cases) {
        SCOPED_TRACE("count " + std::to_string(count));
        // A new body for each case, because generator calls append to listBallSript and the size
        // is compared with one ring only.
        EnemyBallBody* body = BareBody();
        GenerateCircleHelper::GenerateCircle(body->transform(), Vec3(0), count, 0.1f, *body);
        EXPECT_EQ(static_cast<int>(body->listBallSript.size()), balls);
    }
}

TEST_F(GenerationTest, RingsStartOnTheirAxisAndTurnTowardsPlusZ) {
    EnemyBallBody* body = BareBody();
    // The joint turned and scaled: ring balls are placed in world space all the same.
    body->transform().SetRotation(engine::EulerToQuat(Vec3(0, 45, 0)));
    body->transform().SetLocalScale(Vec3(2));
    GenerateCircleHelper::GenerateCircle(body->transform(), Vec3(1, 2, 3), 4, 0.5f, *body);
    GenerateCircleHelper::GenerateCircleV(body->transform(), Vec3(1, 2, 3), 4, 0.5f, *body);
    // The first four are the horizontal ring, which starts at +X of the centre (1, 2, 3) and keeps
    // y = 2. The last four are the vertical ring from GenerateCircleV, which starts at +Y and
    // keeps x = 1. With 90 degree steps and radius 0.5, ball 1 of both rings lands on (1, 2, 3.5).
    // Neither the joint's 45 degree turn nor its scale of 2 shows in these numbers.
    const Vec3 expected[] = {{1.5f, 2, 3}, {1, 2, 3.5f}, {0.5f, 2, 3}, {1, 2, 2.5f},
                             {1, 2.5f, 3}, {1, 2, 3.5f}, {1, 1.5f, 3}, {1, 2, 2.5f}};
    ASSERT_EQ(body->listBallSript.size(), 8u);
    const int enemyLayer = engine::LayerMask::NameToLayer("EnemyBody");
    for (size_t i = 0; i < 8; ++i) {
        engine::GameObject ball = body->listBallSript[i];
        ExpectNear(ball.transform().position(), expected[i], "ball " + std::to_string(i));
        EXPECT_EQ(ball.layer(), enemyLayer);
        EXPECT_EQ(ball.transform().parent().name(), "BallParent");
        BallScript* script = ball.GetComponent<BallScript>();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->EnemyBody.Get(), body);
        EXPECT_EQ(script->colorEeum, ColorEeum::Red);
    }
    // The holder is made once, world-aligned and of unit world scale.
    engine::Transform holder = body->transform().Find("BallParent");
    // Two generator calls have run by now, so a single child shows that the second one reused the
    // holder.
    EXPECT_EQ(body->transform().childCount(), 1);
    // The joint has scale 2 and a 45 degree turn, so the holder's local values have to cancel
    // both: a local scale of 0.5 gives the world scale of 1.
    ExpectNear(holder.lossyScale(), Vec3(1), "holder scale");
    ExpectNear(holder.eulerAngles(), Vec3(0), "holder rotation");
}

// Every case passes a position of Vec3(9), and none of the expected offsets contain it: on an
// ordinary joint the layout comes from the direction and the count alone. Only the Head_M joint at
// the end uses the position it is given.
TEST_F(GenerationTest, LinesAndRowsUseLocalOffsetsUnderTheHolder) {
    struct Case {
        bool row;
        Dir dir;
        int count;
        std::vector<Vec3> local;
    };
    // A Right line steps -0.05 along x and a Left line +0.05, both at z = -0.04. A Down line is
    // unevenly spaced, 0.06 and then 0.04. A Front row alternates x between plus and minus the
    // 0.02 passed in, while z climbs from -0.17 by 0.02 per ball. Line Up and row Back have no
    // layout and must add nothing.
    const Case cases[] = {
        {false, Dir::Right, 3, {{0, 0, -0.04f}, {-0.05f, 0, -0.04f}, {-0.1f, 0, -0.04f}}},
        {false, Dir::Left, 2, {{0, 0, -0.04f}, {0.05f, 0, -0.04f}}},
        {false, Dir::Down, 3, {{0, 0, 0}, {0, -0.06f, 0}, {0, -0.10f, 0}}},
        {false, Dir::Up, 3, {}},
        {true,
         Dir::Front,
         4,
         {{0.02f, -0.1f, -0.17f}, {-0.02f, -0.1f, -0.15f}, {0.02f, -0.1f, -0.13f}, {-0.02f, -0.1f, -0.11f}}},
        {true, Dir::Back, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row ? "row " : "line ") + kDirNames[static_cast<size_t>(c.dir)]);
        EnemyBallBody* body = BareBody();
        if (c.row) {
            GenerateCircleHelper::GenerateRow(body->transform(), Vec3(9), c.count, c.dir, 0.02f, *body);
        } else {
            GenerateCircleHelper::GenerateLine(body->transform(), Vec3(9), c.count, c.dir, *body);
        }
        // Stops here on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(body->listBallSript.size(), c.local.size());
        for (size_t i = 0; i < c.local.size(); ++i) {
            ExpectNear(body->listBallSript[i].transform().localPosition(), c.local[i],
                       "ball " + std::to_string(i));
        }
    }
    // A joint named "Head_M" gets one ball at the given local position, whatever the count.
    EnemyBallBody* head = BareBody("Head_M");
    GenerateCircleHelper::GenerateLine(head->transform(), Vec3(0, -0.5f, 0), 7, Dir::Down, *head);
    ASSERT_EQ(head->listBallSript.size(), 1u);
    ExpectNear(head->listBallSript[0].transform().localPosition(), Vec3(0, -0.5f, 0), "Head_M ball");
}

TEST_F(GenerationTest, EachJointKindYieldsItsLayout) {
    struct Case {
        Record record;
        int balls;
        EnemyDisperseState state;
    };
    // The numbers in a record are the ring count and then the ball count. Ringed joints multiply:
    // Head and Hip_L have 4 balls per ring, Shoulder_L 5, and Hip_R 6, so 2 rings on Hip_R give
    // 12. Chest rings differ in size, as 41 balls do not divide evenly over 4 rings. Neck, Elbow_R
    // and Ankle_L ignore rings and take the ball count as it is. Toes_L gets no balls even with
    // both numbers set, and counts as dispersed from the start.
    const Case cases[] = {
        {{CharacterJoint::Spine, 1}, 17, EnemyDisperseState::None},
        {{CharacterJoint::Chest, 4}, 41, EnemyDisperseState::None},
        {{CharacterJoint::Head, 2}, 8, EnemyDisperseState::None},
        {{CharacterJoint::Hip_L, 2}, 8, EnemyDisperseState::None},
        {{CharacterJoint::Hip_R, 2}, 12, EnemyDisperseState::None},
        {{CharacterJoint::Shoulder_L, 3}, 15, EnemyDisperseState::None},
        {{CharacterJoint::Neck, 0, 3}, 3, EnemyDisperseState::None},
        {{CharacterJoint::Elbow_R, 0, 4}, 4, EnemyDisperseState::None},
        {{CharacterJoint::Ankle_L, 0, 5}, 5, EnemyDisperseState::None},
        {{CharacterJoint::Toes_L, 3, 3}, 0, EnemyDisperseState::Disperse},
        {{CharacterJoint::None, 3, 3}, 0, EnemyDisperseState::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kCharacterJointNames[static_cast<size_t>(c.record.kind)]);
        Enemey* e = MakeEnemy("E", Vec3(0), ColorEeum::Blue, {c.record});
        Frames(1);
        EnemyBallBody* body = e->generateBallBodies.at(0).Get();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->allBallCount, c.balls);
        EXPECT_EQ(static_cast<int>(body->listBallSript.size()), c.balls);
        EXPECT_EQ(body->disperseState, c.state);
        // The state is held twice, on the body and on the enemy's record for the joint, and the
        // two have to agree after generation.
        EXPECT_EQ(e->jointInfos[0].disperseState, c.state);
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(GenerationTest, RingRadiiShrinkPerRingWhereTheLayoutSaysSo) {
    // Radius of ring 2 (balls 8..11, the first on the ring's +X side for horizontal rings, above
    // the centre for vertical ones), measured from the ring centre.
    struct Case {
        CharacterJoint kind;
        float radius;
    };
    const Case cases[] = {{CharacterJoint::Wrist_L, 0.03f},
                          {CharacterJoint::Wrist_R, 0.024f},
                          {CharacterJoint::Knee_L, 0.024f},
                          {CharacterJoint::Hip_R, 0.04f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kCharacterJointNames[static_cast<size_t>(c.kind)]);
        Enemey* e = MakeEnemy("E", Vec3(0), ColorEeum::Red, {{c.kind, 3}});
        Frames(1);
        EnemyBallBody* body = e->generateBallBodies.at(0).Get();
        // Balls are stored ring by ring, so ring 2 starts at index 2 * perRing: 12 for Hip_R with
        // 6 per ring, 8 for the others with 4.
        const int perRing = c.kind == CharacterJoint::Hip_R ? 6 : 4;
        const Vec3 first = body->listBallSript.at(static_cast<size_t>(2 * perRing)).transform().position();
        // Half a ring further on is the ball at 180 degrees, index 15 for Hip_R and 10 for the
        // others. Half the distance between the two is the radius, without having to know where
        // the ring's centre lies. This works only because both ring sizes are even.
        const Vec3 opposite =
            body->listBallSript.at(static_cast<size_t>(2 * perRing + perRing / 2)).transform().position();
        EXPECT_NEAR(glm::distance(first, opposite) / 2.0f, c.radius, kEps);
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(GenerationTest, HeadBallShowsTheColourAndStaysOutOfTheList) {
    // A ring count of 0 is valid on a Head record, which still gets its head ball. On a Spine
    // record the same 0 is reported as an error, as the bad-records test shows.
    Enemey* e = MakeEnemy("E", Vec3(0), ColorEeum::Green, {{CharacterJoint::Head, 0}});
    Frames(1);
    EnemyBallBody* body = e->generateBallBodies.at(0).Get();
    EXPECT_EQ(body->allBallCount, 0) << "ringCount 0: no ring balls";
    ASSERT_TRUE(e->headBall);
    EXPECT_TRUE(body->listBallSript.empty());
    engine::GameObject tmpl = engine::Resources::LoadTemplate("Prefabs/Ball/HeadBall");
    EXPECT_EQ(e->headBall.layer(), tmpl.layer()) << "the head ball keeps its template's layer";
    EXPECT_EQ(e->headBall.transform().parent().name(), "BallParent");
    const engine::Quat q = e->headBall.transform().localRotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(q, engine::EulerToQuat(Vec3(-90, 0, -180)))), 1.0f, kEps)
        << "head ball angles";
    auto* r = e->headBall.GetComponentInChildren<engine::MeshRenderer>(true);
    ASSERT_NE(r, nullptr);
    // The colour goes into the second material slot, so a head ball template needs at least two
    // materials.
    const engine::Color c = r->sharedMaterial(1)->GetColor("_Color");
    EXPECT_EQ(c, (engine::Color{0, 1, 0, 1})) << "slot 1 takes the colour table's Green";
    // Although it is missing from listBallSript, the head ball still points back to the body that
    // made it.
    EXPECT_EQ(e->headBall.GetComponent<BallScript>()->EnemyBody.Get(), body);
}

TEST_F(GenerationTest, EachColourBallIsOneObjectDrawnAtItsColliderSize) {
    for (ColorEeum color : {ColorEeum::Red, ColorEeum::Blue, ColorEeum::Green, ColorEeum::Pink}) {
        SCOPED_TRACE(GenerateCircleHelper::BallTemplatePath(color));
        EnemyBallBody* body = BareBody();
        // Replaces the Red that BareBody set; it has to happen before the generator call, which
        // picks the ball for this colour.
        body->enemyColor = color;
        GenerateCircleHelper::GenerateCircle(body->transform(), Vec3(0), 1, 0.5f, *body);
        ASSERT_EQ(body->listBallSript.size(), 1u);
        engine::GameObject ball = body->listBallSript[0];
        EXPECT_EQ(ball.transform().childCount(), 0) << "collider and mesh on one node";
        EXPECT_EQ(ball.transform().localScale(), Vec3(1));
        auto* collider = ball.GetComponent<engine::SphereCollider>();
        auto* renderer = ball.GetComponent<engine::MeshRenderer>();
        ASSERT_NE(collider, nullptr);
        ASSERT_NE(renderer, nullptr);
        // What is drawn is the size of what is hit, and shrinks with the node (the flight to the
        // gun scales the ball's node).
        for (float scale : {1.0f, 0.2f}) {
            ball.transform().SetLocalScale(Vec3(scale));
            engine::RenderList list;
            engine::RenderSystem::Current()->Gather(list, {1280, 720});
            const engine::BallInstance* drawn = nullptr;
            for (const engine::BallInstance& b : list.balls) {
                // The drawn ball is found by its centre, which scaling the node does not move.
                if (glm::distance(b.center, ball.transform().position()) < kEps)
                    drawn = &b;
            }
            ASSERT_NE(drawn, nullptr) << "drawn as a plain ball";
            // Much tighter than kEps on purpose: a ball of radius 0.03 at scale 0.2 is drawn at
            // 0.006, where an error of 1e-4 would already be more than 1.5 percent.
            EXPECT_NEAR(drawn->radius, collider->radius * scale, 1e-6f);
        }
        // The next colour's ball is placed at the same spot, so this one has to be gone or the
        // search by centre could find the wrong ball.
        engine::Destroy(body->gameObject());
        Frames(1);
    }
}

TEST_F(GenerationTest, TheEnemyPrefabBuildsAHumanoidOfAbout460Balls) {
    for (ColorEeum color : {ColorEeum::Red, ColorEeum::Pink}) {
        SCOPED_TRACE(ColorName(color));
        Enemey* e = PrefabEnemy("Enemy", Vec3(0, 0, 5), color);
        Frames(2);
        ASSERT_TRUE(e->enemyAnimation);
        // Every CharacterJoint kind but None has a record.
        std::vector<bool> seen(19, false);
        int total = 0;
        const engine::GameObject tmpl =
            engine::Resources::LoadTemplate(GenerateCircleHelper::BallTemplatePath(color));
        // The expected colour is read from the template, so the test keeps holding when the
        // template's material is recoloured.
        const engine::Color templateColour =
            tmpl.GetComponentInChildren<engine::MeshRenderer>(true)->sharedMaterial(0)->MainColor();
        for (auto& ref : e->generateBallBodies) {
            EnemyBallBody* b = ref.Get();
            ASSERT_NE(b, nullptr);
            seen[static_cast<size_t>(b->characterJoint)] = true;
            total += b->allBallCount;
            for (engine::GameObject ball : b->listBallSript) {
                ASSERT_EQ(ball.GetComponent<BallScript>()->colorEeum, color);
                ASSERT_EQ(ball.GetComponentInChildren<engine::MeshRenderer>()->sharedMaterial(0)->MainColor(),
                          templateColour);
            }
        }
        // Starts at 1 because index 0 is None, the one kind that needs no record.
        for (int k = 1; k < 19; ++k) {
            EXPECT_TRUE(seen[static_cast<size_t>(k)]) << kCharacterJointNames[static_cast<size_t>(k)];
        }
        // One spine ring has 17 balls, so more than 17 means at least a second ring.
        EXPECT_GT(Body(e, CharacterJoint::Spine)->allBallCount, 17) << "the spine has several rings";
        // The range is 460 plus or minus 30, which leaves room for small changes to the records
        // but not for a large body part going missing.
        EXPECT_GE(total, 430);
        EXPECT_LE(total, 490);
        EXPECT_TRUE(e->headBall);
        EXPECT_EQ(e->transform().Find("Character Controller").gameObject().tag(), "Enemy");
        // Arms run along world X at generation: the left shoulder's rings step outwards from the body.
        EnemyBallBody* shoulder = Body(e, CharacterJoint::Shoulder_L);
        // The enemy stands at x = 0, so the absolute x is the distance from the body's middle
        // whichever side the arm is on. Balls are stored in the order they were laid, so the last
        // one belongs to the outermost ring.
        EXPECT_GT(std::abs(shoulder->listBallSript.back().transform().position().x),
                  std::abs(shoulder->listBallSript.front().transform().position().x));
        EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
        engine::Destroy(e->gameObject());
        Frames(1);
    }
}

TEST_F(GenerationTest, BadRecordsAreReportedOnceAndTheOtherBodiesStillGenerate) {
    struct Case {
        const char* what;
        Record bad;
        bool clearJoint;
        const char* message;
    };
    const Case cases[] = {
        {"no joint", {CharacterJoint::Knee_L, 2}, true, "no joint node"},
        {"no rings", {CharacterJoint::Spine, 0}, false, "ring count 0"},
        {"too many rings", {CharacterJoint::Chest, 400}, false, "ring count 400"},
        {"negative balls", {CharacterJoint::Neck, 0, -3}, false, "ball count -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts below are exact, so messages from the previous case must not remain.
        log.Clear();
        // The good record comes first and the bad one second, which is why the messages name
        // record 1 and the check on the surviving body looks at index 0.
        Enemey* e = MakeEnemy("Bad", Vec3(0), ColorEeum::Red, {{CharacterJoint::Hip_L, 2}, c.bad});
        if (c.clearJoint) {
            // Has to happen before the next frame, since that is when the bodies are generated
            // from the records.
            e->jointInfos[1].transJoint = engine::Transform();
        }
        Frames(1);
        // One warning in total, so a bad record may not be reported again for each ring or ball it
        // would have had.
        EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
        EXPECT_EQ(log.CountContaining(std::string("enemy \"Bad\" record 1 (")), 1);
        EXPECT_EQ(log.CountContaining(c.message), 1);
        EXPECT_EQ(e->generateBallBodies.at(0)->allBallCount, 8) << "the good record still generates";
        engine::Destroy(e->gameObject());
        Frames(1);
    }
    // A colour outside the four: named once for the enemy and once per record, no balls anywhere.
    log.Clear();
    Enemey* e = MakeEnemy("Odd", Vec3(0), static_cast<ColorEeum>(7), {{CharacterJoint::Hip_L, 2}});
    Frames(1);
    // The colon straight after the name keeps this from matching the record message, which has
    // "record 0" in that place.
    EXPECT_EQ(log.CountContaining("enemy \"Odd\": colour value 7"), 1);
    EXPECT_EQ(log.CountContaining("enemy \"Odd\" record 0 (Hip_L): colour value 7"), 1);
    EXPECT_EQ(e->generateBallBodies.at(0)->allBallCount, 0);
}

TEST_F(GenerationTest, AMissingBallTemplateStopsOnlyThatBodysBalls) {
    testing_support::TempAssets assets; // has no ball templates but the head ball
    // Two materials are listed because the enemy's colour is written to slot 1 of the head ball.
    assets.Write("Prefabs/Ball/HeadBall.prefab.json", R"({"name": "HeadBall", "components": [
        {"type": "MeshRenderer", "fields": {"materials": [{"name": "Face"}, {"name": "Skin"}]}}]})");
    Enemey* e = MakeEnemy("NoBalls", Vec3(0), ColorEeum::Blue,
                          {{CharacterJoint::Head, 3}, {CharacterJoint::Spine, 2}});
    Frames(1);
    // The Head record asks for 3 rings but the failure is logged once, so generation for that body
    // ends at the first ball that cannot be cloned. The Spine record then makes its own attempt
    // and logs its own message.
    EXPECT_EQ(
        log.CountContaining(
            "enemy \"NoBalls\" record 0 (Head): ball template \"Prefabs/Ball/BlueBall\" cannot be cloned"),
        1);
    EXPECT_EQ(log.CountContaining("enemy \"NoBalls\" record 1 (Spine): ball template"), 1);
    EXPECT_EQ(e->generateBallBodies[0]->allBallCount, 0);
    EXPECT_EQ(e->generateBallBodies[1]->allBallCount, 0);
    EXPECT_TRUE(e->headBall) << "the head ball has its own template";
}

} // namespace
} // namespace shot_test

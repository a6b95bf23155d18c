// The weapon's shot, its gun balls and the life of a taken ball until it becomes a gun ball.
#include "game/core/GameMgr.h"
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"
#include "game/player/BallScript.h"
#include "game/player/Weapon.h"
#include "tests/game/enemies/ShotFixture.h"

#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>

namespace shot_test {
namespace {

using engine::GameObject;
using engine::Vec3;
using Vantrok::GameLogic::BallScript;
using Vantrok::GameLogic::Weapon;

// Lays balls out on the line of the shot and fires through the player. A ball starts under a
// holder on the enemies' layer, so that losing both is a visible sign of having been taken.
class WeaponShotTest : public ShotTest {
protected:
    void SetUp() override {
        ShotTest::SetUp();
        // Aim at the middle of the screen: straight along +Z from the camera at (0, 1, -10).
        engine::Input::Feed({engine::InputEvent::Kind::PointerMove, engine::Vec2(640, 360), {}});
        // The fed pointer position is taken up when a frame runs, so the aim is in place before
        // the first shot.
        Frames(1);
        holder = world.CreateObject("BallParent");
    }
    Weapon* Red() { return rig.gun.GetChild(0).gameObject().GetComponent<Weapon>(); }
    /// A ball on the cast's line, `z` metres in front of the camera.
    GameObject Ball(ColorEeum color, float z) {
        GameObject go = world.CreateObject("Ball", holder.transform());
        go.transform().SetPosition(Vec3(0, 1, -10 + z));
        go.SetLayer(engine::LayerMask::NameToLayer("EnemyBody"));
        // Much smaller than the 1 m spacing used on the line, so the spheres never overlap and
        // each is a hit of its own.
        go.AddComponent<engine::SphereCollider>()->radius = 0.05f;
        go.AddComponent<BallScript>()->colorEeum = color;
        return go;
    }
    // The same collider on the same layer as a ball but without the script: the shot meets it and
    // finds nothing it could take. The script is gone after the next frame.
    GameObject Wall(float z) {
        GameObject go = Ball(ColorEeum::Red, z);
        engine::Destroy(go.GetComponent<BallScript>());
        return go;
    }
    // Both signs are required, since a ball starts with the holder as parent and on another layer
    // than 0.
    static bool Taken(GameObject ball) { return !ball.transform().parent() && ball.layer() == 0; }
    engine::Transform CollectBallPoint() { return Red()->transform().Find("CollectBallPoint"); }
    GameObject holder;
};

TEST_F(WeaponShotTest, AShotTakesMatchingBallsInReportedOrderAndStopsAtTheFirstOtherHit) {
    struct Case {
        const char* what;
        std::vector<int> line; // colours by distance; -1 is a wall
        int taken;
    };
    // The expected number is the run of red at the front of the line. In the first case the blue
    // ball at 4 m ends the shot, so the red one behind it at 5 m stays although its colour
    // matches.
    const Case cases[] = {
        {"red red blue red", {0, 0, 1, 0}, 2},
        {"blue first", {1, 0, 0}, 0},
        {"wall first", {-1, 0, 0}, 0},
        {"all red", {0, 0, 0}, 3},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject> balls;
        float z = 2.0f;
        for (int colour : c.line) {
            balls.push_back(colour < 0 ? Wall(z) : Ball(static_cast<ColorEeum>(colour), z));
            z += 1.0f;
        }
        Frames(1); // the physics world sees the new colliders
        // The counter goes on across shots, so only the difference over one shot is meaningful.
        const int pulses = engine::Haptics::SoftImpactCount();
        rig.Player()->OpenFire();
        EXPECT_EQ(engine::Haptics::SoftImpactCount(), pulses + 1) << "one pulse per shot, hit or not";
        for (size_t i = 0; i < balls.size(); ++i) {
            EXPECT_EQ(Taken(balls[i]), static_cast<int>(i) < c.taken) << "ball " << i;
        }
        // Taken balls no longer hang under the holder, so they are destroyed one by one. The frame
        // that follows clears the line for the next case.
        for (GameObject b : balls) {
            engine::Destroy(b);
        }
        Frames(1);
    }
}

// Follows the timeline of one ball in frames of 1/60 s: loose for 0.2 s, then in flight, and
// replaced by a gun ball at 0.7 s.
TEST_F(WeaponShotTest, ATakenBallBecomesAGunBallOfItsColourAfterZeroPointSevenSeconds) {
    GameObject ball = Ball(ColorEeum::Red, 3.0f);
    Frames(1);
    int messages = 0;
    // Listens to the same message as the weapon, so the request can be counted without relying on
    // the weapon's reaction to it.
    struct Probe : Msg::IMsgReceiver {
        int* count;
        void On(Msg::MsgParams& p) {
            ++*count;
            EXPECT_EQ(Msg::ParamAs<ColorEeum>(p, 0), ColorEeum::Red);
        }
    } probe;
    probe.count = &messages;
    Msg::MsgDispatcher::RegisterLogicMsg(&probe, Msg::MsgRegisterName::GenerateGunBall,
                                         Msg::MsgCallback(&probe, &Probe::On));
    rig.Player()->OpenFire();
    ASSERT_TRUE(Taken(ball));
    EXPECT_NE(ball.GetComponent<engine::Rigidbody>(), nullptr) << "loose: a physical ball";
    // Eleven frames are 0.183 s, so the wait isn't over. The twelfth reaches 0.2 s and starts the
    // flight.
    Frames(11);
    EXPECT_FALSE(ball.GetComponent<BallScript>()->IsMoving()) << "still waiting its 0.2 s";
    Frames(1);
    EXPECT_TRUE(ball.GetComponent<BallScript>()->IsMoving());
    EXPECT_EQ(ball.GetComponent<BallScript>()->GunPos(), Red()->CollectPoint.position())
        << "it flies to the current weapon's CollectPoint";
    // This brings the total to 41 frames. The 42nd is the one at 0.7 s, where the ball's removal
    // and the single message must both happen.
    Frames(29); // 0.68 s after the shot
    EXPECT_TRUE(ball);
    EXPECT_EQ(messages, 0);
    Frames(1); // 0.7 s: the scale tween ends, the ball goes and the gun gets its ball
    EXPECT_FALSE(ball);
    EXPECT_EQ(messages, 1);
    ASSERT_EQ(Red()->GunBalls().size(), 1u);
    GameObject gunBall = Red()->GunBalls()[0];
    EXPECT_EQ(gunBall.transform().parent(), CollectBallPoint());
    EXPECT_EQ(gunBall.GetComponentInChildren<engine::MeshRenderer>()->sharedMaterial(0)->GetColor("_Color"),
              (engine::Color{1, 0, 0, 1}));
    // The probe lives on the stack, so it has to be removed before the test returns or the
    // dispatcher would keep a dead receiver.
    Msg::MsgDispatcher::UnRegisterLogicMsg(&probe, Msg::MsgRegisterName::GenerateGunBall,
                                           Msg::MsgCallback(&probe, &Probe::On));
}

TEST_F(WeaponShotTest, GunBallsStopAtEightyTakeTheRequestedColourAndClearAll) {
    // Only the first request is blue, so the first entry of the list can be told from the rest.
    // The last five requests come after the limit of 80 and must add neither an entry nor a child.
    for (int i = 0; i < 85; ++i) {
        Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                         Msg::MsgParams{i == 0 ? ColorEeum::Blue : ColorEeum::Red});
    }
    EXPECT_EQ(Red()->GunBalls().size(), 80u);
    EXPECT_EQ(CollectBallPoint().childCount(), 80);
    EXPECT_EQ(
        Red()->GunBalls()[0].GetComponentInChildren<engine::MeshRenderer>()->sharedMaterial(0)->GetColor(
            "_Color"),
        (engine::Color{0, 0, 1, 1}))
        << "the request's colour, not the weapon's";
    for (int k = 1; k < 4; ++k) {
        EXPECT_TRUE(rig.gun.GetChild(k).gameObject().GetComponent<Weapon>()->GunBalls().empty())
            << "only the enabled weapon answers";
    }
    // A child the weapon never put in its list, to show that clearing goes by the node's children
    // and not by the list.
    world.CreateObject("Stray", CollectBallPoint());
    Red()->ClearBall();
    EXPECT_TRUE(Red()->GunBalls().empty());
    // The list is empty as soon as ClearBall returns, but the objects need a frame to leave their
    // parent.
    Frames(1);
    EXPECT_EQ(CollectBallPoint().childCount(), 0) << "every child goes, listed or not";
    // The limit is on the balls now held and not on all ever made, so a cleared weapon accepts new
    // ones.
    Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                     Msg::MsgParams{ColorEeum::Pink});
    EXPECT_EQ(Red()->GunBalls().size(), 1u);
}

TEST_F(WeaponShotTest, TheFlightClosesTwentyTimesTheStepOfTheGapEachStep) {
    // The second number is 1 - 20 * step, held at zero: 0.02 leaves 0.6 of the gap, 0.05 leaves
    // none, and 0.1 must stop at the target instead of overshooting it by a whole gap.
    const std::pair<float, float> cases[] = {{0.02f, 0.6f}, {0.01f, 0.8f}, {0.05f, 0.0f}, {0.1f, 0.0f}};
    for (auto [step, remaining] : cases) {
        SCOPED_TRACE("step " + std::to_string(step));
        world.SetFixedDeltaTime(step);
        GameObject ball = Ball(ColorEeum::Red, 5.0f);
        // Released from the holder with its world position kept, so the flight starts 5 m from the
        // target whatever the parent was.
        ball.transform().SetParent(engine::Transform(), true);
        auto* script = ball.GetComponent<BallScript>();
        script->RmoveBallScript(Vec3(0, 1, 0)); // 5 m ahead of the ball
        world.Frame(step);
        EXPECT_EQ(ball.GetComponent<engine::Rigidbody>(), nullptr);
        // The frame ran one or more steps (time left over from earlier frames): the gap is
        // remaining^n of 5 m for a whole n.
        const float gap = glm::distance(ball.transform().position(), Vec3(0, 1, 0)) / 5.0f;
        // The logarithm used in the other branch has no value for a gap of zero, so a flight that
        // arrives in one step is checked directly.
        if (remaining == 0.0f) {
            EXPECT_NEAR(gap, 0.0f, 1e-5f);
        } else {
            // Recovers the number of steps from the gap. With a step of 0.02, two steps leave
            // 0.36, and log(0.36) / log(0.6) = 2. A fraction here would mean that a step closed
            // some other share.
            const float n = std::log(gap) / std::log(remaining);
            EXPECT_GE(n, 0.999f);
            EXPECT_NEAR(n, std::round(n), 1e-3f);
        }
        engine::Destroy(ball);
        Frames(1);
    }
}

// In flight a ball keeps one solid sphere and no rigid body: other bodies still meet it where
// the flight has taken it.
TEST_F(WeaponShotTest, AFlyingBallKeepsOneSolidSphereThatMovesWithIt) {
    GameObject ball = Ball(ColorEeum::Red, 3.0f);
    auto* script = ball.GetComponent<BallScript>();
    // A wait of 10 s keeps the ball loose for the whole test, so the flight begins only when it is
    // started by hand below.
    script->ChangeBallState(10.0f);
    Frames(1);
    ASSERT_NE(ball.GetComponent<engine::Rigidbody>(), nullptr) << "loose first";
    script->RmoveBallScript(Vec3(0, 1, -2));
    Frames(3);
    EXPECT_EQ(ball.GetComponent<engine::Rigidbody>(), nullptr);
    const auto spheres = ball.GetComponents<engine::SphereCollider>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_FALSE(spheres[0]->isTrigger);
    EXPECT_TRUE(spheres[0]->enabled());
    const Vec3 at = ball.transform().position();
    // A tiny probe at the ball's present centre finds it only if the physics world has followed
    // the flight. The mask has just bit 0 set, the layer a taken ball is on.
    const auto hits = engine::Physics::OverlapSphere(at, 0.001f, 1u << 0);
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const auto& c) {
        return c && c->gameObject() == ball;
    })) << "its sphere is in the physics world where the ball now is";
}

TEST_F(WeaponShotTest, ALooseBallCollidesWithItsOwnSphereAlone) {
    GameObject ball = Ball(ColorEeum::Red, 3.0f);
    // Set beforehand so that becoming loose has to turn it back into a solid sphere. As a trigger
    // the ball would pass through other bodies.
    ball.GetComponent<engine::SphereCollider>()->isTrigger = true;
    ball.GetComponent<BallScript>()->ChangeBallState(10.0f);
    Frames(2);
    const auto spheres = ball.GetComponents<engine::SphereCollider>();
    ASSERT_EQ(spheres.size(), 1u) << "the template's sphere is reused, not doubled";
    EXPECT_FALSE(spheres[0]->isTrigger);
    EXPECT_FLOAT_EQ(spheres[0]->radius, 0.05f);
    const auto* rb = ball.GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->collisionDetectionMode, engine::CollisionDetectionMode::ContinuousDynamic);
    EXPECT_TRUE(Taken(ball));
}

// Covers two cases in which a needed partner is absent. Each must leave exactly one log line and
// change nothing else.
TEST_F(WeaponShotTest, MissingPreconditionsAreReportedAndDoNothing) {
    // A weapon without "Center": no shot, no pulse.
    GameObject lone = world.CreateObject("Lone");
    auto* w = lone.AddComponent<Weapon>();
    Frames(1);
    // Drops what the weapon logged in its first frame, so that only the shot's own line is
    // counted.
    log.Clear();
    const int pulses = engine::Haptics::SoftImpactCount();
    w->OpenFire();
    EXPECT_EQ(engine::Haptics::SoftImpactCount(), pulses);
    EXPECT_EQ(log.CountContaining("weapon \"Lone\": OpenFire without a \"Center\" node"), 1);
    // A ball whose wait ends with no current weapon stays loose.
    log.Clear();
    // Leaves the player without a current weapon, so the ball has no CollectPoint to fly to. With
    // a wait of 0 s that moment comes within the next two frames.
    rig.Player()->SetWeapon(nullptr);
    GameObject ball = Ball(ColorEeum::Red, 3.0f);
    ball.GetComponent<BallScript>()->ChangeBallState(0.0f);
    Frames(2);
    EXPECT_EQ(log.CountContaining("its wait ended with no current weapon"), 1);
    EXPECT_FALSE(ball.GetComponent<BallScript>()->IsMoving());
    EXPECT_TRUE(ball);
}

TEST_F(WeaponShotTest, EveryTakenBallAngersItsOwnEnemyAndTheShotStopsBeforeTheNext) {
    // Three enemies' balls on one line: red of A, red of B, blue of C.
    const std::vector<Record> body = {{CharacterJoint::Head, 4, 0}, {CharacterJoint::Neck, 0, 3}};
    // The enemies stand 5 m to either side of the line of fire at x = 0, so the shot meets only
    // the three balls placed on it below.
    Vantrok::GameLogic::Enemey* owners[3] = {MakeEnemy("A", Vec3(5, 0, 5), ColorEeum::Red, body),
                                             MakeEnemy("B", Vec3(-5, 0, 5), ColorEeum::Red, body),
                                             MakeEnemy("C", Vec3(5, 0, 9), ColorEeum::Blue, body)};
    const ColorEeum colours[3] = {ColorEeum::Red, ColorEeum::Red, ColorEeum::Blue};
    Frames(2);
    for (int i = 0; i < 3; ++i) {
        GameObject ball = Ball(colours[i], 2.0f + static_cast<float>(i));
        // The link from a ball to an enemy is made by hand here. Through it a taken ball can reach
        // the enemy it belongs to, even though it hangs under the holder.
        ball.GetComponent<BallScript>()->EnemyBody =
            engine::Ref<Vantrok::GameLogic::EnemyBallBody>(Body(owners[i], CharacterJoint::Neck));
    }
    Frames(1);
    // The shot takes the balls at 2 m and 3 m and ends at the blue one at 4 m, so A and B turn
    // angry while C stays as it was.
    rig.Player()->OpenFire();
    EXPECT_EQ(owners[0]->enemyEmotionState, EnemyEmotionState::Angry);
    EXPECT_EQ(owners[1]->enemyEmotionState, EnemyEmotionState::Angry) << "not only the first ball's enemy";
    EXPECT_EQ(owners[2]->enemyEmotionState, EnemyEmotionState::Normal) << "its ball was not taken";
}

// Barrels 0 to 2 are tinted and barrel 3 is left alone as the control. A tint written to the
// material they share would show up on barrel 3 too.
TEST_F(WeaponShotTest, EachBarrelIsTintedWithItsColourOnItsOwnMaterial) {
    // With own set it reads the renderer's own material, otherwise the shared one. The control
    // barrel is read through the shared one so that reading it doesn't give it a material of its
    // own.
    const auto tint = [&](int barrel, bool own) {
        auto* renderer =
            rig.gun.GetChild(barrel).Find("qiang.004").gameObject().GetComponent<engine::MeshRenderer>();
        return (own ? renderer->material(0) : renderer->sharedMaterial(0))->GetColor("_BaseColor");
    };
    // The four barrels draw with one shared material, as barrels loaded from a file do.
    const engine::MaterialRef shared = engine::MeshRenderer::SharedMaterialFor(engine::MaterialSlot{});
    for (int k = 0; k < 4; ++k) {
        rig.gun.GetChild(k)
            .Find("qiang.004")
            .gameObject()
            .GetComponent<engine::MeshRenderer>()
            ->SetSharedMaterial(0, shared);
    }
    // Has to be read before the first ChangeColor, as the value to compare with afterwards.
    const engine::Color untouched = tint(3, false);
    const Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    for (ColorEeum c : {ColorEeum::Red, ColorEeum::Blue, ColorEeum::Green}) {
        SCOPED_TRACE(static_cast<int>(c));
        Weapon* w = rig.gun.GetChild(static_cast<int>(c)).gameObject().GetComponent<Weapon>();
        w->ChangeColor(c);
        EXPECT_EQ(w->GetCurrentColor(), c);
        EXPECT_EQ(tint(static_cast<int>(c), true), gm->colors[static_cast<size_t>(c)]);
    }
    EXPECT_EQ(tint(3, false), untouched) << "the shared material of the other barrels stays as it was";
    // Green, colour 2, is the last one applied. If it equalled the untouched tint, the check above
    // could not tell a leak from none.
    EXPECT_NE(untouched, gm->colors[2]);
}

TEST_F(WeaponShotTest, AGunBallGetsOneForceOfTwentyNewtonsAlongWorldMinusZ) {
    // Turned by a quarter, a push along the gun's own Z axis would appear in the ball's x
    // velocity, which must stay zero.
    rig.gun.SetLocalEulerAngles(Vec3(0, 90, 0)); // the barrel's own axes are not the world's
    Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                     Msg::MsgParams{ColorEeum::Red});
    ASSERT_EQ(Red()->GunBalls().size(), 1u);
    auto* body = Red()->GunBalls()[0].GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Ten steps follow a single request. With a mass of 1 one push gives -0.4 along Z, while a
    // push repeated in each step would give -4.
    Frames(10, 0.02f);
    // A force over one 0.02 s step: dv = F dt / m, once, however many steps follow.
    const Vec3 v = body->velocity();
    EXPECT_NEAR(v.z, -20.0f * 0.02f / body->mass, 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
}

TEST_F(WeaponShotTest, AGunBallRequestDuringTheBarrelTurnReachesNoWeapon) {
    // Counts list entries and child objects together, so one proper gun ball adds 2 and a ball
    // missing from either place is noticed.
    const auto ballsEverywhere = [&] {
        size_t n = 0;
        for (int k = 0; k < 4; ++k) {
            engine::Transform barrel = rig.gun.GetChild(k);
            n += barrel.gameObject().GetComponent<Weapon>()->GunBalls().size();
            n += static_cast<size_t>(barrel.Find("CollectBallPoint").childCount());
        }
        return n;
    };
    rig.Player()->SetWeaponColor(ColorEeum::Blue);
    // Three frames are 0.05 s, well inside the turn, so the old weapon is already off and the new
    // one not yet on.
    Frames(3); // the turn takes 0.2 s
    Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                     Msg::MsgParams{ColorEeum::Red});
    EXPECT_EQ(ballsEverywhere(), 0u) << "no weapon is enabled while the barrels turn";
    // In all 18 frames, 0.3 s, have now passed and Blue's weapon is enabled.
    Frames(15);
    Msg::MsgDispatcher::SendLogicMsg(nullptr, Msg::MsgRegisterName::GenerateGunBall,
                                     Msg::MsgParams{ColorEeum::Red});
    // One ball and not two: the request sent during the turn was dropped, not kept for the next
    // weapon.
    EXPECT_EQ(rig.gun.GetChild(1).gameObject().GetComponent<Weapon>()->GunBalls().size(), 1u);
    EXPECT_EQ(ballsEverywhere(), 2u) << "the blue weapon's list and its CollectBallPoint";
}

} // namespace
} // namespace shot_test

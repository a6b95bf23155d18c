/*
 * Exercises the player on a full rig: choosing a barrel, turning to a colour or an enemy, moving
 * on, and losing the level. The gun's four children are the barrels, and a colour's number is also
 * the child index and the count of quarter turns. A test calls the player, then runs frames of
 * 1/60 s and looks at which weapon is current, enabled and shown. These three are separate states
 * that change at different moments of a turn, so they are checked separately.
 */
#include "game/player/Player.h"
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Weapon.h"

#include "game/ui/UIMgr.h"

#include "engine/input/TouchAim.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "tests/support/FreshSingletons.h"
#include "tests/support/GameRig.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace engine;
using Vantrok::GameLogic::Player;
using Vantrok::GameLogic::Weapon;

namespace {

class PlayerTest : public testing_support::SingletonTest {
protected:
    void SetUp() override {
        SingletonTest::SetUp();
        rig = testing_support::BuildGameRig();
        Frames(1); // the weapons' first active frames
        player = rig.Player();
        ASSERT_NE(player, nullptr);
    }
    float GunZ() const { return rig.gun.localEulerAngles().z; }
    Weapon* Barrel(int i) const { return rig.gun.GetChild(i).gameObject().GetComponent<Weapon>(); }
    Weapon* Current() const { return player->GetWeapon<Weapon>(); }
    // Counts a weapon only when its component is enabled and its object is active. The two can
    // differ: a weapon may be enabled on a barrel that is hidden.
    int EnabledWeapons() const {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            n += Barrel(i)->isActiveAndEnabled() ? 1 : 0;
        }
        return n;
    }

    testing_support::GameRig rig;
    Player* player = nullptr;
};

TEST_F(PlayerTest, EnablingRegistersThePlayerAndFindsTheRig) {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->player.Get(), player);
    EXPECT_EQ(player->MainCamera, rig.cameraRig.transform());
    EXPECT_FLOAT_EQ(player->weaponRotateSpeed, 0.2f);
}

// No frame runs between the call and the checks, so the change must be complete when StartWeapon
// returns. Each colour is a quarter turn on, which puts colour 3 at 270 degrees.
TEST_F(PlayerTest, StartWeaponSetsTheBarrelAtOnce) {
    for (int c = 3; c >= 0; --c) {
        SCOPED_TRACE(c);
        player->StartWeapon(static_cast<ColorEeum>(c));
        EXPECT_EQ(Current(), Barrel(c));
        EXPECT_EQ(Current()->GetCurrentColor(), static_cast<ColorEeum>(c));
        EXPECT_NEAR(GunZ(), 90.0f * c, 1e-3f);
        EXPECT_EQ(EnabledWeapons(), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rig.gun.GetChild(i).gameObject().activeSelf(), i == c);
        }
    }
}

// During a turn there are three phases to keep apart: the new barrel is shown at once, no weapon
// is enabled until the end, and the current weapon changes only with the last frame.
TEST_F(PlayerTest, SetWeaponColorTurnsTheShortWayAndSwitchesAtTheEnd) {
    const struct {
        ColorEeum from, to;
        float endAngle;
        float maxTurn; // largest change of the angle seen in the turn
    } cases[] = {
        {ColorEeum::Red, ColorEeum::Blue, 90.0f, 90.0f},
        {ColorEeum::Pink, ColorEeum::Red, 0.0f, 90.0f}, // 270 on to 360, not 270 back
        {ColorEeum::Red, ColorEeum::Pink, 270.0f, 90.0f},
        {ColorEeum::Blue, ColorEeum::Pink, 270.0f, 180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.to));
        player->StartWeapon(c.from);
        Frames(1);
        // The largest turn is measured from here as a rotation, so the wrap from 360 to 0 doesn't
        // matter.
        const Quat start = rig.gun.localRotation();
        player->SetWeaponColor(c.to);
        EXPECT_EQ(Current(), Barrel(static_cast<int>(c.from)))
            << "the previous barrel stays current while turning";
        EXPECT_EQ(EnabledWeapons(), 0);
        EXPECT_TRUE(rig.gun.GetChild(static_cast<int>(c.to)).gameObject().activeSelf());
        float maxTurn = 0.0f;
        // Eleven frames are 0.183 s, so the new weapon must not be current in any of them. The
        // frame after the loop reaches 0.2 s.
        for (int f = 0; f < 11; ++f) { // 0.2 s at 60 fps ends in the 12th frame
            world.Frame(1.0f / 60.0f);
            // The running maximum reveals the path and not just the end: going from Pink back
            // through 180 and 90 to Red would show up as 180 degrees instead of 90.
            maxTurn = std::max(maxTurn, AngleBetween(start, rig.gun.localRotation()));
            EXPECT_NE(Current(), Barrel(static_cast<int>(c.to))) << "frame " << f;
        }
        world.Frame(1.0f / 60.0f);
        maxTurn = std::max(maxTurn, AngleBetween(start, rig.gun.localRotation()));
        EXPECT_EQ(Current(), Barrel(static_cast<int>(c.to)));
        EXPECT_EQ(Current()->GetCurrentColor(), c.to);
        EXPECT_NEAR(AngleBetween(rig.gun.localRotation(), EulerToQuat(Vec3(0, 0, c.endAngle))), 0.0f, 0.05f);
        EXPECT_NEAR(maxTurn, c.maxTurn, 0.5f);
        EXPECT_FALSE(rig.gun.GetChild(static_cast<int>(c.from)).gameObject().activeSelf());
        EXPECT_EQ(EnabledWeapons(), 1);
    }
}

// Without the early return the barrel would be switched off and a turn of no length started, so
// both the weapon and the tween count are checked.
TEST_F(PlayerTest, SetWeaponColorToTheCurrentColourChangesNothing) {
    player->StartWeapon(ColorEeum::Green);
    player->SetWeaponColor(ColorEeum::Green);
    EXPECT_EQ(EnabledWeapons(), 1) << "no barrel was switched off";
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// The comparison is with the current weapon, which is still Red three frames into the turn to
// Blue. Red is therefore ignored, while Green starts a second turn beside the first, which isn't
// cancelled.
TEST_F(PlayerTest, AColourChosenDuringATurnComparesWithThePreviousBarrel) {
    player->StartWeapon(ColorEeum::Red);
    Frames(1);
    player->SetWeaponColor(ColorEeum::Blue);
    Frames(3);
    player->SetWeaponColor(ColorEeum::Red); // still current: ignored
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    player->SetWeaponColor(ColorEeum::Green); // a second switch
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    // Blue's turn ends first and Green's three frames later, so Green has the last word and the
    // gun rests at 2 * 90 = 180 degrees.
    Frames(20);
    EXPECT_EQ(Current(), Barrel(2));
    EXPECT_NEAR(AngleBetween(rig.gun.localRotation(), EulerToQuat(Vec3(0, 0, 180))), 0.0f, 0.05f);
    EXPECT_TRUE(Barrel(1)->enabled()) << "the first completion enabled Blue's weapon";
    EXPECT_EQ(EnabledWeapons(), 1) << "only Green is current and shown";
    EXPECT_TRUE(rig.gun.GetChild(2).gameObject().activeSelf());
    EXPECT_FALSE(rig.gun.GetChild(1).gameObject().activeSelf());
}

TEST_F(PlayerTest, RotateToEnemeyTurnsByTwiceTheArctangentAndSpeedsUpTheAim) {
    GameObject enemy = world.CreateObject("Enemy");
    auto* e = enemy.AddComponent<Vantrok::GameLogic::Enemey>();
    const Vec3 p = player->transform().position();
    // 90 degrees to the side: the rig turns 70.5 degrees.
    enemy.transform().SetPosition(p + Vec3(5, 0, 0));
    player->RotateToEnemey(e);
    auto* aim = rig.player.GetComponent<TouchAim>();
    EXPECT_FLOAT_EQ(aim->damping, 3.0f);
    // The aim goes 1 m above the enemy's own position.
    EXPECT_NEAR(aim->point.y, enemy.transform().position().y + 1.0f, 1e-5f);
    Frames(30);
    // Twice the arctangent of 0.7071, the sine of half of 90 degrees, is 70.53. The rig therefore
    // stops short of facing the enemy, and the test holds it to that value.
    EXPECT_NEAR(rig.cameraRig.transform().eulerAngles().y, 70.53f, 0.1f);
    EXPECT_FLOAT_EQ(aim->damping, 3.0f);
    // A second turn inside the 0.7 s sets 3 again; the first delayed action still sets 100.
    player->RotateToEnemey(e);
    Frames(13); // 43 frames = 0.717 s after the first call
    EXPECT_FLOAT_EQ(aim->damping, 100.0f);
}

// Two movements overlap here: the turn back starts at once, while the move waits 1 s and then
// takes 2 s.
TEST_F(PlayerTest, MoveNextPostionTurnsBackAndArrivesThreeSecondsLater) {
    rig.cameraRig.transform().SetEulerAngles(Vec3(0, 40, 0));
    player->MoveNextPostion(Vec3(0, 1, 14));
    // After 31 frames, 0.52 s, the turn must be over and the rig still at its starting z of -10.
    Frames(31);
    EXPECT_NEAR(AngleBetween(rig.cameraRig.transform().rotation(), IdentityQuat()), 0.0f, 0.05f);
    EXPECT_NEAR(rig.cameraRig.transform().position().z, -10.0f, 1e-4f) << "the move waits 1 s";
    // Together with the first 31 this makes 181 frames, just past the 3 s at which the rig
    // arrives.
    Frames(150);
    EXPECT_NEAR(rig.cameraRig.transform().position().z, 14.0f, 1e-4f);
}

TEST_F(PlayerTest, ClearBallAndDisableTouchAim) {
    rig.player.transform().SetEulerAngles(Vec3(0, 20, 0));
    player->DisableTouchAim();
    // Read without running a frame, so the player faces straight ahead again as soon as the call
    // returns.
    EXPECT_NEAR(AngleBetween(rig.player.transform().rotation(), IdentityQuat()), 0.0f, 1e-3f);
    auto* aim = rig.player.GetComponent<TouchAim>();
    EXPECT_NEAR(glm::length(aim->point - Vec3(0, 1, 0)), 0.0f, 1e-4f) << "the CenterPoint";
}

TEST_F(PlayerTest, OnlyAnEnemyTaggedColliderLosesTheLevel) {
    // The player's trigger volume; an enemy-like box walks into it.
    auto* trigger = rig.player.AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = Vec3(2.0f);
    GameObject other = world.CreateObject("Other");
    other.AddComponent<BoxCollider>();
    other.transform().SetPosition(Vec3(0, 1, -5));
    // The box spends a few frames outside the trigger first, so that the jump to the player is a
    // true entry into the volume.
    Frames(3);
    other.transform().SetPosition(player->transform().position());
    Frames(3);
    // Asking HasInstance does not create the manager, so it can show that nothing has opened a
    // panel yet.
    EXPECT_FALSE(Mgr::UIMgr::HasInstance()) << "an untagged collider changes nothing";

    // The panel's template and the tagged UI root must exist before the enemy enters, because the
    // panel is opened as part of that contact.
    testing_support::TempAssets assets;
    assets.Write("Prefabs/UI/LosePanel.prefab.json",
                 R"({"name": "LosePanel", "components": [{"type": "LosePanel"}],
                     "children": [{"name": "ButtonRestart", "components": [{"type": "Button"}]}]})");
    GameObject ui = world.CreateObject("UIRoot");
    ui.SetTag("UIRoot");
    GameObject enemy = world.CreateObject("Walker");
    enemy.SetTag("Enemy");
    enemy.AddComponent<BoxCollider>();
    enemy.transform().SetPosition(Vec3(0, 1, -3));
    Frames(3);
    enemy.transform().SetPosition(player->transform().position());
    Frames(2);
    // Checked before the test itself calls Instance(), so the manager must have come from the
    // enemy's contact.
    ASSERT_TRUE(Mgr::UIMgr::HasInstance());
    EXPECT_TRUE(Mgr::UIMgr::Instance().IsOpen(PanelType::PanelLose));
}

} // namespace

// What the player sees of a shot in the shipped main scene: a hit mark at the first ball taken, a
// miss puff where a miss stopped (on the ground, or at the end of the reach in the sky), both
// gone a moment later; a short muzzle flash while the pointer is down; the reticle at the pointer.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace engine;
using testing_support::GameSession;

namespace {

GameObject Mark(const char* name) {
    return GameObject::Find("ShotMarks").transform().Find(name).gameObject();
}

class ShotFeedbackE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.booted());
        game.Frames(1);
        game.Tap(game.ScreenCentre()); // level 1: one red enemy, a red gun
        game.Frames(30);
        camera = game.Player()->MainCamera.gameObject().GetComponent<Camera>();
        ASSERT_NE(camera, nullptr);
    }
    GameSession game;
    Camera* camera = nullptr;
};

} // namespace

TEST_F(ShotFeedbackE2ETest, AHitLeavesAMarkAtTheBallAndAMissAPuffWhereItStopped) {
    // A hit: the chest ball nearest the eye.
    auto* enemy = Mgr::EnemyMgr::Instance().enemies.front().Get();
    ASSERT_NE(enemy, nullptr);
    GameObject ball;
    for (const auto& ref : enemy->generateBallBodies) {
        if (ref && ref->characterJoint == CharacterJoint::Chest) {
            float best = 1e30f;
            for (GameObject b : ref->listBallSript) {
                const float d = glm::length(b.transform().position() - camera->transform().position());
                if (d < best) {
                    best = d;
                    ball = b;
                }
            }
        }
    }
    ASSERT_TRUE(ball);
    const Vec3 at = ball.transform().position();
    const Vec3 sp = camera->WorldToScreenPoint(at);
    game.Tap(Vec2(sp.x, sp.y));
    EXPECT_TRUE(Mark("HitMark").activeSelf());
    EXPECT_FALSE(Mark("MissPuff").activeSelf());
    // At the first ball taken: the tapped one or its neighbour in front, moved on by a frame's walk.
    EXPECT_LT(glm::length(Mark("HitMark").transform().position() - at), 0.12f);
    game.Frames(20);
    EXPECT_FALSE(Mark("HitMark").activeSelf()) << "gone after a quarter of a second";

    struct MissCase {
        const char* where;
        Vec2 screen;
    };
    const Vec3 eye = camera->transform().position();
    const float reach = game.Player()->GetWeapon<Vantrok::GameLogic::Weapon>()->distance;
    for (const MissCase& c : {MissCase{"the ground", {100, 30}}, MissCase{"the sky", {640, 700}}}) {
        SCOPED_TRACE(c.where);
        game.Tap(c.screen);
        ASSERT_TRUE(Mark("MissPuff").activeSelf());
        EXPECT_FALSE(Mark("HitMark").activeSelf());
        const Vec3 p = Mark("MissPuff").transform().position();
        // Where the tap points: the puff lies on the line of sight through it.
        const Ray ray = camera->ScreenPointToRay(c.screen);
        EXPECT_GT(glm::dot(glm::normalize(p - eye), ray.direction), 0.9999f);
        if (c.screen.y < 360) {
            EXPECT_NEAR(p.y, 0.0f, 1e-3f) << "on the ground";
        } else {
            EXPECT_NEAR(glm::length(p - eye), reach, 1e-2f) << "at the end of the reach";
        }
        game.Frames(20);
        EXPECT_FALSE(Mark("MissPuff").activeSelf());
    }
}

TEST_F(ShotFeedbackE2ETest, HoldingThePointerFlashesTheMuzzleOnceAndShowsTheReticleAtThePointer) {
    GameObject effect = game.Player()->effect;
    ASSERT_TRUE(effect);
    Transform reticle = GameObject::Find("Hud").transform().Find("Reticle");
    ASSERT_TRUE(reticle);
    const Vec2 p(900, 420);
    Input::Feed({InputEvent::Kind::PointerMove, p, {}});
    Input::Feed({InputEvent::Kind::PointerDown, p, {}});
    game.Frames(1);
    ASSERT_TRUE(effect.activeSelf());
    EXPECT_TRUE(effect.transform().GetChild(0).gameObject().activeSelf()) << "the flash";
    EXPECT_TRUE(reticle.gameObject().activeSelf());
    EXPECT_LT(glm::length(ui::ScreenRect(reticle).center() - p), 1.0f);
    game.Frames(12); // 0.2 s, still held
    EXPECT_TRUE(effect.activeSelf());
    EXPECT_FALSE(effect.transform().GetChild(0).gameObject().activeSelf()) << "a flash is short";
    EXPECT_TRUE(reticle.gameObject().activeSelf());
    Input::Feed({InputEvent::Kind::PointerUp, p, {}});
    game.Frames(1);
    EXPECT_FALSE(effect.activeSelf());
    EXPECT_FALSE(reticle.gameObject().activeSelf());
}

// What the player sees of a shot in the shipped main scene: a tracer from the muzzle to where the
// shot stopped (on the ground, or at the end of the reach in the sky), gone a moment later; a ring
// in the colour of a ball that blocked it, no mark object; a short muzzle flash while the pointer
// is down; the reticle at the pointer.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

#include "engine/input/Input.h"
#include "engine/input/TouchAim.h"
#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>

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

TEST_F(ShotFeedbackE2ETest, TheTracerRunsFromTheMuzzleToWhereTheShotStoppedAndFades) {
    auto* weapon = game.Player()->GetWeapon<Vantrok::GameLogic::Weapon>();
    ASSERT_NE(weapon, nullptr);
    // The drawn gun's muzzle.
    const Transform muzzle = game.Player()->transform().parent().Find("GunModel").Find("Muzzle");
    ASSERT_TRUE(muzzle);
    // The aim holds still, so the muzzle stays where it was when the shot left it.
    game.Player()->gameObject().GetComponent<TouchAim>()->SetEnabled(false);
    const Vec3 eye = camera->transform().position();
    struct Case {
        const char* where;
        Vec2 screen;
        bool ground; // else the end of the reach in the sky
    };
    for (const Case& c : {Case{"the ground", {100, 30}, true}, Case{"the sky", {640, 700}, false}}) {
        SCOPED_TRACE(c.where);
        game.Tap(c.screen);
        GameObject tracer = Mark("Tracer");
        ASSERT_TRUE(tracer.activeSelf());
        // It lies along the line from the muzzle to the point on the line of sight where it stopped.
        const Transform t = tracer.transform();
        const Vec3 from = t.TransformPoint(Vec3(0, 0, -0.5f));
        const Vec3 to = t.TransformPoint(Vec3(0, 0, 0.5f));
        EXPECT_LT(glm::length(from - muzzle.position()), 0.01f) << "from the muzzle";
        const Ray ray = camera->ScreenPointToRay(c.screen);
        EXPECT_GT(glm::dot(glm::normalize(to - eye), ray.direction), 0.9999f) << "to the line of sight";
        if (c.ground) {
            EXPECT_NEAR(to.y, 0.0f, 1e-2f);
        } else {
            EXPECT_NEAR(glm::length(to - eye), weapon->distance, 0.05f);
        }
        game.Frames(7);
        EXPECT_FALSE(tracer.activeSelf()) << "gone after a tenth of a second";
    }
}

TEST_F(ShotFeedbackE2ETest, AShotFlashesAtTheMuzzleForThreeFramesAndKicksOnlyTheDrawnGun) {
    const Transform model = game.Player()->transform().parent().Find("GunModel");
    ASSERT_TRUE(model);
    const Transform muzzle = model.Find("Muzzle");
    const Transform drum = model.Find("Drum");
    auto* weapon = game.Player()->GetWeapon<Vantrok::GameLogic::Weapon>();
    ASSERT_NE(weapon, nullptr);
    const Vec3 centre = weapon->CenterNode().position();
    const Vec3 drumRest = drum.localPosition();
    auto* particles = ParticleSystem::Current();
    ASSERT_NE(particles, nullptr);
    particles->Clear();
    const Vec2 at(700, 420);
    Input::Feed({InputEvent::Kind::PointerMove, at, {}});
    Input::Feed({InputEvent::Kind::PointerDown, at, {}});
    float kick = 0.0f;
    for (int frame = 0; frame < 3; ++frame) {
        game.Frames(1);
        std::vector<ParticleInstance> drawn;
        particles->AppendTo(drawn);
        int flash = 0;
        for (const ParticleInstance& p : drawn) {
            flash += glm::length(p.position - muzzle.position()) < 0.05f && p.size > 0.04f;
        }
        EXPECT_EQ(flash, 1) << "the flash's core at the muzzle, frame " << frame;
        kick = std::max(kick, drumRest.z - drum.localPosition().z);
        EXPECT_LT(glm::length(weapon->CenterNode().position() - centre), 1e-4f) << "the cast's origin stays";
    }
    EXPECT_GT(kick, 0.01f) << "the drawn gun kicks back";
    Input::Feed({InputEvent::Kind::PointerUp, at, {}});
    game.Frames(20);
    EXPECT_NEAR(drum.localPosition().z, drumRest.z, 1e-4f) << "and springs back";
}

TEST_F(ShotFeedbackE2ETest, AShotStoppedByABallOfAnotherColourShowsARingOfThatColourAndNoSphere) {
    auto* enemy = Mgr::EnemyMgr::Instance().enemies.front().Get();
    ASSERT_NE(enemy, nullptr);
    game.Player()->StartWeapon(ColorEeum::Blue); // the enemy is red
    game.Frames(1);
    GameObject ball;
    for (const auto& ref : enemy->generateBallBodies) {
        if (ref && ref->characterJoint == CharacterJoint::Spine && !ref->listBallSript.empty()) {
            ball = ref->listBallSript.front();
        }
    }
    ASSERT_TRUE(ball);
    const Vec3 sp = camera->WorldToScreenPoint(ball.transform().position());
    auto* particles = ParticleSystem::Current();
    ASSERT_NE(particles, nullptr);
    particles->Clear();
    const size_t objectsBefore = World::Current().objectCount();
    game.Tap(Vec2(sp.x, sp.y));
    // A ring of dots in the blocking ball's (red) colour around where it stopped.
    std::vector<ParticleInstance> drawn;
    particles->AppendTo(drawn);
    const Vec3 stop = Mark("Tracer").transform().TransformPoint(Vec3(0, 0, 0.5f));
    int reddish = 0;
    for (const ParticleInstance& p : drawn) {
        const float d = glm::length(p.position - stop);
        reddish += d > 0.1f && d < 0.6f && p.color.x > 0.8f && p.color.y < 0.5f && p.color.z < 0.5f;
    }
    EXPECT_GE(reddish, 12);
    EXPECT_EQ(World::Current().objectCount(), objectsBefore) << "no mark object (sphere) is made";
    for (Transform child : GameObject::Find("ShotMarks").transform().children()) {
        if (child.name() != "Tracer") {
            EXPECT_FALSE(child.gameObject().activeSelf()) << child.name();
        }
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

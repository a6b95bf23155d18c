// Level 1 played to a win in a window with no mouse and no keyboard: SDL finger events (a tap
// starts the level, taps at balls take them, a second finger on the glass does not fire twice)
// and SDL's virtual game controller (the stick steers the reticle onto a ball, the trigger takes
// it, A presses the win panel's button). Everything goes through SDL's own event queue and the
// window loop, as a player's input does. Skipped without a display.
#include "engine/input/GamepadAim.h"
#include "engine/input/Input.h"
#include "engine/input/TouchAim.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Camera.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/player/TapToFire.h"
#include "game/ui/UIMgr.h"
#include "tests/support/GameSession.h"
#include "tests/support/TestWindow.h"
#include "tests/support/VirtualPad.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <glm/geometric.hpp>

#include <optional>

namespace {

using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

class PadTouchE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveDisplay())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(game.booted());
        options.size = {640.0f, 360.0f};
        loop = engine::WindowLoop::Create(game.world(), options);
        if (!loop)
            GTEST_SKIP() << "no window or no OpenGL 3.3";
    }
    void TearDown() override { loop.reset(); }

    bool Step() { return loop->Step(); }
    bool Steps(int n) {
        for (int i = 0; i < n; ++i)
            if (!Step())
                return false;
        return true;
    }
    engine::Vec2 Screen() const { return engine::Vec2(loop->window().DrawableSize()); }
    // A finger event at a screen point (pixels from the bottom-left).
    void Finger(Uint32 type, SDL_FingerID id, engine::Vec2 at) {
        const engine::Vec2 s = Screen();
        SDL_Event e{};
        e.type = type;
        e.common.timestamp = SDL_GetTicks();
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / s.x;
        e.tfinger.y = 1.0f - (at.y + 1.0f) / s.y;
        e.tfinger.pressure = 1.0f;
        SDL_PushEvent(&e);
    }
    void Tap(engine::Vec2 at) {
        Finger(SDL_FINGERDOWN, 11, at);
        ASSERT_TRUE(Steps(3));
        Finger(SDL_FINGERUP, 11, at);
        ASSERT_TRUE(Steps(2));
    }
    int Shots() {
        auto* fire = game.Player() != nullptr
                         ? game.Player()->gameObject().GetComponent<Vantrok::GameLogic::TapToFire>()
                         : nullptr;
        return fire != nullptr ? fire->shots : 0;
    }
    static int HeldBalls() {
        int n = 0;
        for (const auto& ref : Mgr::EnemyMgr::Instance().enemies)
            if (Enemey* e = ref.Get())
                for (const auto& body : e->generateBallBodies)
                    if (EnemyBallBody* b = body.Get())
                        for (const engine::GameObject& ball : b->listBallSript)
                            n += ball ? 1 : 0;
        return n;
    }
    // A ball of the nearest standing enemy's middle, on the screen: where a player would aim.
    std::optional<engine::Vec2> Target() {
        Vantrok::GameLogic::Player* player = game.Player();
        engine::Camera* camera = player && player->MainCamera
                                     ? player->MainCamera.gameObject().GetComponent<engine::Camera>()
                                     : nullptr;
        if (camera == nullptr)
            return std::nullopt;
        Enemey* nearest = nullptr;
        float best = 1e30f;
        for (const auto& ref : Mgr::EnemyMgr::Instance().enemies) {
            Enemey* e = ref.Get();
            if (e == nullptr || e->enemystate == EnemyState::Death)
                continue;
            const float d = glm::length(e->transform().position() - player->transform().position());
            if (d < best) {
                best = d;
                nearest = e;
            }
        }
        if (nearest == nullptr)
            return std::nullopt;
        std::optional<engine::Vec2> pick;
        float pickScore = 1e30f;
        for (const auto& body : nearest->generateBallBodies) {
            EnemyBallBody* b = body.Get();
            if (b == nullptr || b->disperseState == EnemyDisperseState::Disperse)
                continue;
            const bool spine = b->characterJoint == CharacterJoint::Spine;
            for (const engine::GameObject& ball : b->listBallSript) {
                if (!ball)
                    continue;
                const engine::Vec3 sp = camera->WorldToScreenPoint(ball.transform().position());
                const engine::Vec2 s = Screen();
                if (sp.z <= 0.0f || sp.x < 2.0f || sp.y < 2.0f || sp.x > s.x - 2.0f || sp.y > s.y - 2.0f)
                    continue;
                const float score = (spine ? 0.0f : 1000.0f) + glm::length(engine::Vec2(sp) - s * 0.5f);
                if (score < pickScore) {
                    pickScore = score;
                    pick = engine::Vec2(sp.x, sp.y);
                }
            }
        }
        return pick;
    }
    // Tilts the stick towards `target` until the reticle is within a few pixels; false if it
    // did not get there.
    bool Steer(testing_support::VirtualPad& pad, engine::Vec2 target) {
        for (int i = 0; i < 600; ++i) {
            const std::optional<glm::vec2> r = loop->window().Reticle();
            const engine::Vec2 at = r ? engine::Vec2(*r) : Screen() * 0.5f;
            const engine::Vec2 d = target - at;
            const float dist = glm::length(d);
            if (r && dist < 3.0f) {
                pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
                pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
                return Step();
            }
            // Aim for a speed of three times the distance a second through the stick's curve.
            const engine::StickCurve curve;
            const float want = std::min(dist * 3.0f / (curve.speed * Screen().y), 1.0f);
            const float tilt = curve.deadZone + (1.0f - curve.deadZone) * std::sqrt(want) + 0.01f;
            const engine::Vec2 stick = d / std::max(dist, 1e-3f) * std::min(tilt, 1.0f);
            pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, stick.x);
            pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -stick.y); // SDL's y points down
            if (!Step())
                return false;
            if (const std::optional<engine::Vec2> t = Target())
                target = *t; // the enemy walks on
        }
        return false;
    }

    testing_support::GameSession game;
    engine::RunOptions options;
    std::unique_ptr<engine::WindowLoop> loop;
};

TEST_F(PadTouchE2ETest, FingersAndAControllerPlayLevelOneToAWin) {
    testing_support::VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    ASSERT_TRUE(Steps(5));
    ASSERT_EQ(loop->window().ControllerCount(), 1);
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ASSERT_TRUE(ui.IsOpen(PanelType::PanelMain));

    // A tap starts the level.
    Tap(Screen() * 0.5f);
    ASSERT_FALSE(ui.IsOpen(PanelType::PanelMain));
    ASSERT_TRUE(ui.IsOpen(PanelType::PanelChangeWeaponColor));

    int touchTakes = 0, padTakes = 0, shotsFired = 0;
    bool twoFingers = false;
    for (int round = 0; round < 200 && !ui.IsOpen(PanelType::PanelWin) && game.world().time() < 90.0;
         ++round) {
        const std::optional<engine::Vec2> target = Target();
        if (!target) {
            ASSERT_TRUE(Steps(5));
            continue;
        }
        const int before = HeldBalls();
        const int shots = Shots();
        const bool byTouch = round % 2 == 0;
        if (byTouch && !twoFingers) {
            // Two fingers at once: the second is not a second shot.
            Finger(SDL_FINGERDOWN, 21, *target);
            Finger(SDL_FINGERDOWN, 22, Screen() * 0.5f + engine::Vec2(40.0f, 0.0f));
            ASSERT_TRUE(Steps(3));
            Finger(SDL_FINGERUP, 22, Screen() * 0.5f);
            Finger(SDL_FINGERUP, 21, *target);
            ASSERT_TRUE(Steps(2));
            EXPECT_EQ(Shots(), shots + 1) << "two fingers fire once";
            twoFingers = true;
        } else if (byTouch) {
            Tap(*target);
        } else {
            if (!Steer(pad, *target))
                continue; // lost the target on the way: try another
            pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
            ASSERT_TRUE(Steps(3));
            pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
            ASSERT_TRUE(Steps(2));
        }
        ASSERT_EQ(Shots(), shots + 1) << "one shot per " << (byTouch ? "tap" : "trigger pull");
        ++shotsFired;
        // The shot's balls leave their bodies at once or within a moment.
        for (int i = 0; i < 20 && HeldBalls() >= before; ++i)
            ASSERT_TRUE(Step());
        if (HeldBalls() < before)
            ++(byTouch ? touchTakes : padTakes);
    }
    ASSERT_TRUE(ui.IsOpen(PanelType::PanelWin)) << shotsFired << " shots, " << game.world().time() << " s";
    EXPECT_GT(touchTakes, 0);
    EXPECT_GT(padTakes, 0);
    // Most shots take balls (a shot can miss when an enemy steps out of the line meanwhile).
    EXPECT_GE(touchTakes + padTakes, shotsFired / 2);

    // A presses the win panel's button: the next level's start panel comes up.
    ASSERT_TRUE(Steps(10));
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    ASSERT_TRUE(Steps(2));
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(ui.IsOpen(PanelType::PanelWin));
    EXPECT_TRUE(ui.IsOpen(PanelType::PanelMain));
}

TEST_F(PadTouchE2ETest, AFingerHeldDownAimsWhereItMoves) {
    ASSERT_TRUE(Steps(5));
    Tap(Screen() * 0.5f); // starts the level
    auto* aim = game.Player()->gameObject().GetComponent<engine::TouchAim>();
    ASSERT_NE(aim, nullptr);
    const engine::Vec2 left(Screen().x * 0.3f, Screen().y * 0.5f), right(Screen().x * 0.7f, Screen().y * 0.5f);
    Finger(SDL_FINGERDOWN, 31, left);
    ASSERT_TRUE(Steps(3));
    const engine::Vec3 atLeft = aim->point;
    Finger(SDL_FINGERMOTION, 31, right);
    ASSERT_TRUE(Steps(3));
    const engine::Vec3 atRight = aim->point;
    Finger(SDL_FINGERUP, 31, right);
    ASSERT_TRUE(Steps(2));
    EXPECT_GT(atRight.x, atLeft.x + 1.0f) << "the aim point follows the finger to the right";
}

} // namespace

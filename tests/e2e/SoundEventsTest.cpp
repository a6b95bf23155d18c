// What the game asks to hear, read from its events as a trace shows them: a shot that takes balls
// sounds [shot] and [take] in its frame and [collect] when the balls reach the gun; the moments of
// a level (a knee, the barrels, a stage, the win and lose panels, their buttons) each have theirs;
// a muted run asks for exactly the same.
#include "game/core/GameSounds.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/BallScript.h"
#include "game/player/Player.h"
#include "game/ui/UIMgr.h"
#include "tests/support/FreshSingletons.h"

#include "engine/audio/Audio.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/object/World.h"
#include "engine/render/ScriptCamera.h"
#include "engine/resources/Resources.h"
#include "engine/services/Events.h"
#include "tests/support/EventLog.h"
#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

using testing_support::AskedSound;
using testing_support::Count;
using testing_support::First;

class SoundEventsTest : public testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(testing_support::RepoAssets());
    }
    void TearDown() override {
        engine::Audio::SetMuted(false);
        testing_support::ResetSingletons();
        engine::Resources::SetRoot(previousRoot_);
    }

    /// The shooting range run headless: one tap at 1 s on the front ball of the red enemy's
    /// spine (the gun is red), three seconds in all. Returns the trace's lines.
    std::vector<std::string> OneShot(bool muted) {
        testing_support::ResetSingletons(true);
        engine::Audio::SetMuted(muted);
        engine::World world;
        EXPECT_TRUE(
            world.LoadScene(engine::Resources::SceneBuildIndex("ShotTest"), engine::LoadSceneMode::Single));
        world.Frame(1.0f / 60.0f); // bodies generate on their first frame
        engine::Vec3 aim(0.0f);
        bool found = false;
        auto* enemy = engine::GameObject::Find("Enemy1").GetComponent<Vantrok::GameLogic::Enemey>();
        for (auto& ref : enemy->generateBallBodies) {
            const auto* body = ref.Get();
            if (body == nullptr || body->characterJoint != CharacterJoint::Spine)
                continue;
            for (const engine::GameObject& ball : body->listBallSript) {
                const engine::Vec3 p = ball.transform().position();
                if (!found || p.z < aim.z)
                    aim = p;
                found = true;
            }
        }
        EXPECT_TRUE(found);
        std::string error;
        engine::RunOptions options;
        options.script = engine::Script::Parse(
            json::array({{{"t", 1.0}, {"tapWorld", {aim.x, aim.y, aim.z}}}}).dump(), error);
        EXPECT_TRUE(options.script) << error;
        engine::Trace trace;
        options.trace = &trace;
        options.worldToScreen = &engine::MainCameraScreenPoint;
        options.seconds = 3.0;
        engine::RunHeadless(world, options);
        return trace.lines();
    }

private:
    std::filesystem::path previousRoot_;
};

TEST_F(SoundEventsTest, AShotThatTakesBallsSoundsShotAndTakeAtOnceAndCollectWhenTheyArrive) {
    const std::vector<std::string> lines = OneShot(false);
    std::vector<AskedSound> sounds;
    for (const std::string& l : lines) {
        const json r = json::parse(l);
        if (r["type"] == "event" && r["name"] == "sound")
            sounds.push_back({r["frame"], r["t"], r["data"]["id"], r["data"].value("variant", 0)});
    }
    const AskedSound* shot = First(sounds, "shot");
    const AskedSound* take = First(sounds, "take");
    const AskedSound* collect = First(sounds, "collect");
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(take, nullptr) << "the shot took balls";
    ASSERT_NE(collect, nullptr) << "the taken balls reached the gun";
    EXPECT_NEAR(shot->t, 1.0, 1.5 / 60.0) << "the tap's frame";
    EXPECT_EQ(take->frame, shot->frame) << "one tick in the frame of the shot";
    EXPECT_EQ(Count(sounds, "shot"), 1);
    EXPECT_EQ(Count(sounds, "take"), 1) << "one tick per shot, not per ball";
    EXPECT_GE(take->variant, 1) << "a shot through the spine takes several balls, a higher tick";
    EXPECT_LT(take->variant, GameSounds::kTakeSteps);
    // 0.2 s loose, then 0.5 s of flight.
    EXPECT_NEAR(collect->t - shot->t, 0.7, 0.05);
    EXPECT_EQ(collect->variant, 0) << "a red ball";
    long long frame = -1;
    int inFrame = 0;
    for (const AskedSound& s : sounds) {
        if (s.id != "collect")
            continue;
        inFrame = s.frame == frame ? inFrame + 1 : 1;
        frame = s.frame;
        EXPECT_LE(inFrame, 3) << "a few pops a frame, however many balls arrive";
    }

    // Muted, the game asks for the very same sounds: the trace is the same, byte for byte.
    EXPECT_EQ(OneShot(true), lines);
}

TEST_F(SoundEventsTest, EachMomentOfALevelAsksForItsSound) {
    using Mgr::UIMgr;
    testing_support::GameSession game;
    ASSERT_TRUE(game.booted());
    testing_support::EventLog log;
    game.Frames(1);
    game.Tap(game.ScreenCentre()); // the main panel's tap is not a button: no click
    EXPECT_EQ(Count(log.Sounds(), "click"), 0);

    // The barrels turn to another colour; asking for the colour in hand turns nothing.
    game.Player()->SetWeaponColor(ColorEeum::Blue);
    EXPECT_EQ(Count(log.Sounds(), "turn"), 1);
    game.Frames(60);
    game.Player()->SetWeaponColor(ColorEeum::Blue);
    EXPECT_EQ(Count(log.Sounds(), "turn"), 1);
    game.Player()->SetWeaponColor(ColorEeum::Red);
    game.Frames(60);

    // A knee emptied: the part disperses and the enemy goes prone, in that frame.
    auto* enemy = Mgr::EnemyMgr::Instance().enemies.at(0).Get();
    ASSERT_NE(enemy, nullptr);
    for (auto& ref : enemy->generateBallBodies) {
        auto* body = ref.Get();
        if (body == nullptr || body->characterJoint != CharacterJoint::Knee_L)
            continue;
        const auto balls = body->listBallSript;
        for (const engine::GameObject& ball : balls)
            ball.GetComponent<Vantrok::GameLogic::BallScript>()->ChangeBallState(0.2f);
    }
    ASSERT_EQ(Count(log.Sounds(), "prone"), 1);
    EXPECT_EQ(Count(log.Sounds(), "disperse"), 1);
    EXPECT_EQ(First(log.Sounds(), "prone")->frame, First(log.Sounds(), "disperse")->frame);

    // Both stages cleared, then the win panel opens with [win], once.
    for (int stage = 0; stage < 2; ++stage) {
        const int fallen = Count(log.Sounds(), "fall_apart");
        game.KillRegisteredEnemies(); // however many fall apart in one frame: one crumble
        EXPECT_EQ(Count(log.Sounds(), "fall_apart"), fallen + 1);
        ASSERT_TRUE(game.RunUntil([&] { return Count(log.Sounds(), "stage_clear") == stage + 1; }, 4.0));
        ASSERT_TRUE(game.RunUntil(
            [&] {
                return stage == 0 ? !Mgr::EnemyMgr::Instance().enemies.empty()
                                  : UIMgr::Instance().IsOpen(PanelType::PanelWin);
            },
            4.0));
    }
    ASSERT_EQ(Count(log.Sounds(), "win"), 1);
    EXPECT_EQ(First(log.Sounds(), "win")->frame, game.world().frameCount()) << "with the win panel";
    EXPECT_EQ(Count(log.Sounds(), "stage_clear"), 2);
    EXPECT_EQ(Count(log.Sounds(), "lose"), 0);
    game.Frames(10);
    game.Key("Space"); // presses "Next level"
    EXPECT_EQ(Count(log.Sounds(), "click"), 1);

    // Left alone, the next level is lost: [lose] with the lose panel, then its button clicks.
    game.Tap(game.ScreenCentre());
    ASSERT_TRUE(game.RunUntil([] { return UIMgr::Instance().IsOpen(PanelType::PanelLose); }, 40.0));
    ASSERT_EQ(Count(log.Sounds(), "lose"), 1);
    EXPECT_EQ(First(log.Sounds(), "lose")->frame, game.world().frameCount()) << "with the lose panel";
    game.Key("Return");
    EXPECT_EQ(Count(log.Sounds(), "click"), 2);
    EXPECT_EQ(Count(log.Sounds(), "win"), 1);
}

} // namespace

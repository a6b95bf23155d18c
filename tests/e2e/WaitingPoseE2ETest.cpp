// Enemies waiting for their turn stand in the idle pose from the first frame their balls exist, on
// the level built at start-up and on one built from a key press in the middle of a frame (the
// "Next level" key): their hands hang well below their shoulders and each arm's parts stay joined
// (balls laid out on the rest pose, never on a pose the animator wrote before the body was made);
// nothing of the last level's celebration is still in the air when the next one starts.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/render/Particles.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <glm/geometric.hpp>

using namespace engine;
using testing_support::GameSession;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

namespace {

std::vector<Enemey*> LevelEnemies() {
    std::vector<Enemey*> out;
    const GameObject level = Mgr::LevelsMgr::Instance().currentLevelGo;
    if (!level) {
        return out;
    }
    for (Transform stage : level.transform().children()) {
        for (Transform c : stage.children()) {
            if (auto* e = c.gameObject().GetComponent<Enemey>()) {
                out.push_back(e);
            }
        }
    }
    return out;
}

constexpr float kBallDiameter = 0.06f; // the ball templates' collider and drawn size

std::vector<Vec3> Balls(const Enemey& e, CharacterJoint kind) {
    std::vector<Vec3> out;
    for (const auto& ref : e.generateBallBodies) {
        const EnemyBallBody* b = ref.Get();
        if (b != nullptr && b->characterJoint == kind) {
            for (GameObject ball : b->listBallSript) {
                out.push_back(ball.transform().position());
            }
        }
    }
    return out;
}

/// The mean height of a body's balls; nothing when it has none yet.
std::optional<float> MeanHeight(const Enemey& e, CharacterJoint kind) {
    const std::vector<Vec3> balls = Balls(e, kind);
    if (balls.empty()) {
        return std::nullopt;
    }
    float sum = 0.0f;
    for (const Vec3& p : balls) {
        sum += p.y;
    }
    return sum / static_cast<float>(balls.size());
}

/// Surface-to-surface distance between the closest balls of two parts.
float Gap(const Enemey& e, CharacterJoint a, CharacterJoint b) {
    float best = 1e30f;
    for (const Vec3& p : Balls(e, a)) {
        for (const Vec3& q : Balls(e, b)) {
            best = std::min(best, glm::distance(p, q));
        }
    }
    return best - kBallDiameter;
}

/// Checks every enemy whose arms have balls; returns how many were checked.
int ExpectHandsDown(const char* when) {
    int checked = 0;
    for (Enemey* e : LevelEnemies()) {
        for (auto [shoulder, wrist] : {std::pair{CharacterJoint::Shoulder_L, CharacterJoint::Wrist_L},
                                       std::pair{CharacterJoint::Shoulder_R, CharacterJoint::Wrist_R}}) {
            const auto s = MeanHeight(*e, shoulder);
            const auto w = MeanHeight(*e, wrist);
            if (!s || !w) {
                continue;
            }
            ++checked;
            EXPECT_GT(*s - *w, 0.3f) << when << ": " << e->gameObject().name() << "'s "
                                     << kCharacterJointNames[static_cast<size_t>(wrist)]
                                     << " is not well below its shoulder";
            // One arm: upper arm, forearm and hand joined, not laid out on another pose.
            const CharacterJoint elbow =
                shoulder == CharacterJoint::Shoulder_L ? CharacterJoint::Elbow_L : CharacterJoint::Elbow_R;
            EXPECT_LE(Gap(*e, shoulder, elbow), kBallDiameter) << when << ": " << e->gameObject().name();
            EXPECT_LE(Gap(*e, elbow, wrist), kBallDiameter) << when << ": " << e->gameObject().name();
        }
    }
    return checked;
}

TEST(WaitingPoseE2ETest, WaitingEnemiesHangTheirArmsFromTheirFirstFrameOnEveryLevelBuilt) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    EXPECT_GT(ExpectHandsDown("start-up, frame 1"), 0);

    // Win level 1 by calls, then build level 2 from the key that presses "Next level".
    game.Tap(game.ScreenCentre());
    for (int stage = 0; stage < 2; ++stage) {
        game.KillRegisteredEnemies();
        ASSERT_TRUE(game.RunUntil(
            [&] {
                return stage == 0 ? !Mgr::EnemyMgr::Instance().enemies.empty()
                                  : Mgr::UIMgr::Instance().IsOpen(PanelType::PanelWin);
            },
            9.0));
    }
    game.Frames(10);
    game.Key("Space");
    ASSERT_EQ(Mgr::LevelsMgr::Instance().currentLevelIndex, 1);
    int checked = 0;
    for (int frame = 0; frame < 4; ++frame) {
        checked += ExpectHandsDown(("level 2, frame " + std::to_string(frame)).c_str());
        game.Frames(1);
    }
    EXPECT_GT(checked, 0) << "level 2's enemies got their balls";
}

TEST(WaitingPoseE2ETest, ALevelStartsUnderAClearSkyWithNothingOfTheLastWinFlying) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    game.Tap(game.ScreenCentre());
    for (int stage = 0; stage < 2; ++stage) {
        game.KillRegisteredEnemies();
        ASSERT_TRUE(game.RunUntil(
            [&] {
                return stage == 0 ? !Mgr::EnemyMgr::Instance().enemies.empty()
                                  : Mgr::UIMgr::Instance().IsOpen(PanelType::PanelWin);
            },
            9.0));
    }
    game.Frames(30);
    const ParticleSystem* particles = ParticleSystem::Current();
    ASSERT_NE(particles, nullptr);
    ASSERT_GT(particles->liveCount(), 0u) << "the win's celebration is in the air";
    game.Key("Space");
    for (int frame = 0; frame < 3; ++frame) {
        game.Frames(1);
        EXPECT_EQ(particles->liveCount(), 0u) << "frame " << frame << " of level 2";
    }
}

} // namespace

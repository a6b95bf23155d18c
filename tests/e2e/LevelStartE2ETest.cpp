// A level's enemies make their balls a share a frame while the start panel shows, and all that is
// left at the start tap; either way every ball lies where it would have lain had all been made at
// the level's first frame.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelStart.h"
#include "game/levels/LevelsMgr.h"
#include "game/ui/UIMgr.h"

#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using testing_support::AssetCopy;
using testing_support::GameSession;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

namespace {

std::vector<EnemyBallBody*> Bodies() {
    std::vector<EnemyBallBody*> out;
    for (Transform stage : Mgr::LevelsMgr::Instance().currentLevelGo.transform().children()) {
        for (Transform e : stage.children()) {
            if (auto* enemy = e.gameObject().GetComponent<Enemey>()) {
                for (const Ref<EnemyBallBody>& b : enemy->generateBallBodies) {
                    if (EnemyBallBody* body = b.Get()) {
                        out.push_back(body);
                    }
                }
            }
        }
    }
    return out;
}

int BallsMade() {
    int n = 0;
    for (EnemyBallBody* b : Bodies()) {
        n += static_cast<int>(b->listBallSript.size());
    }
    return n;
}

// Every ball's placement under its joint: its holder's local rotation and its own local position.
std::vector<float> Layout() {
    std::vector<float> out;
    for (EnemyBallBody* b : Bodies()) {
        for (GameObject ball : b->listBallSript) {
            const Transform t = ball.transform();
            const Quat r = t.parent().localRotation();
            const Vec3 p = t.localPosition();
            out.insert(out.end(), {r.w, r.x, r.y, r.z, p.x, p.y, p.z});
        }
    }
    return out;
}

TEST(LevelStartE2ETest, BallsComeAShareAFrameBehindTheStartPanelAndAllAtTheTapInTheSamePlaces) {
    AssetCopy assets;
    ASSERT_TRUE(assets.StartAt(4)) << "Level5: ten enemies, thousands of balls";

    std::vector<float> tappedAtOnce;
    int total = 0;
    {
        GameSession game(assets.root());
        ASSERT_TRUE(game.booted());
        game.Frames(1);
        const int first = BallsMade();
        EXPECT_GT(first, 0);
        EXPECT_LE(first, Mgr::LevelStart::kBallsPerFrame + 200) << "a share of them (and a body over)";
        // The player taps at once: the rest come with the tap, before the first stage starts.
        game.Tap(game.ScreenCentre());
        game.Frames(1);
        ASSERT_FALSE(Mgr::UIMgr::Instance().IsOpen(PanelType::PanelMain));
        total = BallsMade();
        EXPECT_GT(total, first) << "the tap made the rest";
        for (EnemyBallBody* b : Bodies()) {
            EXPECT_EQ(static_cast<int>(b->listBallSript.size()), b->allBallCount);
        }
        tappedAtOnce = Layout();
    }
    {
        // The player waits: the balls come over a few frames while the enemies sway in their idle
        // clips, and lie as they do when they all came at once.
        GameSession game(assets.root());
        ASSERT_TRUE(game.booted());
        int last = 0;
        for (int frame = 0; frame < 30 && BallsMade() < total; ++frame) {
            game.Frames(1);
            const int now = BallsMade();
            EXPECT_GT(now, last) << "frame " << frame;
            EXPECT_LE(now - last, Mgr::LevelStart::kBallsPerFrame + 200) << "one share (and a body over)";
            last = now;
        }
        EXPECT_EQ(BallsMade(), total) << "all made while the panel shows";
        EXPECT_TRUE(Mgr::UIMgr::Instance().IsOpen(PanelType::PanelMain));
        EXPECT_EQ(Layout(), tappedAtOnce);
    }
}

} // namespace

// The shot goes where the player taps, in the shipped main scene: a scripted tapWorld at a ball of
// the nearest enemy that the eye sees first takes that ball, at the start of the level and after
// the rig has turned to a target and moved on to stage 2.
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"

#include "engine/headless/Script.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/ScriptCamera.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

using namespace engine;
using testing_support::GameSession;
using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::EnemyBallBody;

namespace {

struct PartCase {
    const char* part;
    CharacterJoint joint;
};

// Parts all over the body, the thin and far-out ones included.
const PartCase kParts[] = {
    {"head", CharacterJoint::Head},
    {"chest", CharacterJoint::Chest},
    {"upper arm", CharacterJoint::Shoulder_L},
    {"hand", CharacterJoint::Wrist_R},
    {"thigh", CharacterJoint::Hip_L},
    {"knee", CharacterJoint::Knee_R},
    {"foot", CharacterJoint::Ankle_L},
};

Camera* RigCamera(GameSession& game) {
    return game.Player()->MainCamera.gameObject().GetComponent<Camera>();
}

Enemey* NearestEnemy(GameSession& game) {
    Enemey* best = nullptr;
    float bestD = 1e30f;
    for (const Ref<Enemey>& ref : Mgr::EnemyMgr::Instance().enemies) {
        if (Enemey* e = ref.Get(); e != nullptr && e->enemystate != EnemyState::Death) {
            const float d = glm::length(e->transform().position() - game.Player()->transform().position());
            if (d < bestD) {
                bestD = d;
                best = e;
            }
        }
    }
    return best;
}

EnemyBallBody* BodyOf(Enemey& enemy, CharacterJoint joint) {
    for (const Ref<EnemyBallBody>& ref : enemy.generateBallBodies) {
        if (EnemyBallBody* b = ref.Get(); b != nullptr && b->characterJoint == joint) {
            return b;
        }
    }
    return nullptr;
}

// The body's balls that the eye sees first: a thin cast from the eye to the ball meets it first.
std::vector<GameObject> VisibleBalls(const Camera& camera, const EnemyBallBody& body) {
    std::vector<GameObject> out;
    const Vec3 eye = camera.transform().position();
    for (GameObject ball : body.listBallSript) {
        if (!ball) {
            continue;
        }
        const Vec3 to = ball.transform().position() - eye;
        const std::vector<RaycastHit> hits =
            Physics::BoxCastAll(eye, Vec3(0.002f), IdentityQuat(), glm::normalize(to), glm::length(to) + 1.0f,
                                static_cast<uint32_t>(LayerMask::GetMask({"EnemyBody"})));
        if (!hits.empty() && hits.front().gameObject == ball) {
            out.push_back(ball);
        }
    }
    return out;
}

// One scripted "tapWorld" at the ball's position, played through the engine's script player.
void TapWorld(GameSession& game, const Vec3& p) {
    Script script;
    script.steps.push_back({game.time(), ScriptStep::Action::TapWorld, p, {}});
    ScriptPlayer player(std::move(script), nullptr, nullptr, &engine::MainCameraScreenPoint);
    for (int i = 0; i < 2; ++i) {
        player.BeforeFrame(game.time() + 1.0 / 60.0);
        game.Frames(1);
        player.AfterFrame();
    }
}

bool Taken(GameObject ball) {
    return !ball || ball.layer() == 0;
}

// Taps a few visible balls of each part of the nearest enemy; each must be among those taken.
void TapEveryPart(GameSession& game) {
    Enemey* enemy = NearestEnemy(game);
    ASSERT_NE(enemy, nullptr);
    Camera* camera = RigCamera(game);
    ASSERT_NE(camera, nullptr);
    for (const PartCase& c : kParts) {
        SCOPED_TRACE(c.part);
        EnemyBallBody* body = BodyOf(*enemy, c.joint);
        ASSERT_NE(body, nullptr);
        std::vector<GameObject> seen = VisibleBalls(*camera, *body);
        ASSERT_FALSE(seen.empty()) << "no ball of the part is in sight";
        // The first, the middle and the last ball in sight: the part's far-out balls too.
        std::vector<GameObject> picks = {seen.front(), seen[seen.size() / 2], seen.back()};
        for (GameObject ball : picks) {
            if (Taken(ball)) {
                continue; // an earlier tap took it with the balls behind its target
            }
            const Vec3 p = ball.transform().position();
            const Vec3 sp = camera->WorldToScreenPoint(p);
            TapWorld(game, p);
            EXPECT_TRUE(Taken(ball)) << "tap at screen (" << sp.x << ", " << sp.y << ") on the ball at ("
                                     << p.x << ", " << p.y << ", " << p.z << ") took it not";
        }
    }
}

} // namespace

TEST(AimE2ETest, ATapOnAnyPartOfTheNearestEnemyTakesTheTappedBallAtEachStage) {
    GameSession game;
    ASSERT_TRUE(game.booted());
    game.Frames(1);
    game.Tap(game.ScreenCentre()); // starts level 1 (red enemies, red gun)
    game.Frames(30);
    {
        SCOPED_TRACE("stage 1");
        TapEveryPart(game);
    }

    // On to stage 2: its first target stands to the side, so the rig turns to it after the move.
    const Transform rig = game.Player()->MainCamera;
    const float startZ = rig.position().z;
    game.KillRegisteredEnemies();
    ASSERT_TRUE(game.RunUntil(
        [&] { return rig.position().z > startZ + 23.9f && !Mgr::EnemyMgr::Instance().enemies.empty(); },
        8.0));
    game.Frames(60); // the turn to the target (0.5 s) and the aim's swing
    EXPECT_GT(std::abs(rig.eulerAngles().y - (rig.eulerAngles().y > 180.0f ? 360.0f : 0.0f)), 1.0f)
        << "the rig has turned to its target";
    {
        SCOPED_TRACE("stage 2");
        TapEveryPart(game);
    }
}

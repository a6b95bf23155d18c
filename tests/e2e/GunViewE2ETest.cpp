// The gun stays wholly on screen in the shipped main scene: every vertex of its meshes, projected
// by the rig's camera, lies inside the view, clear of the colour buttons and the HUD's line, while the player
// holds the pointer at the view's corners and edges, at 16:9, 4:3 and in a portrait window, and while the rig
// turns to a target and moves on to the next stage.
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "game/ui/ColorButtons.h"

#include "engine/input/Input.h"
#include "engine/input/TouchAim.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <ostream>

#include <glm/common.hpp>

#include <string>

using namespace engine;
using testing_support::GameSession;

namespace {

struct ScreenBox {
    Vec2 lo{1e30f};
    Vec2 hi{-1e30f};
    bool behind = false;
    int vertices = 0;
};

// The nodes the gun is drawn with: the barrels, the drum and the hub.
void Project(const Camera& camera, Transform node, ScreenBox& box) {
    if (!node.gameObject().activeSelf() || node.name() == "CollectBallPoint") {
        return;
    }
    if (auto* r = node.gameObject().GetComponent<MeshRenderer>(); r != nullptr && r->enabled()) {
        if (MeshRef mesh = r->GetMesh()) {
            const Mat4 m = r->MeshToWorldMatrix();
            for (const Vec3& p : mesh->positions) {
                const Vec3 s = camera.WorldToScreenPoint(Vec3(m * Vec4(p, 1.0f)));
                box.behind = box.behind || s.z <= camera.nearClipPlane;
                box.lo = glm::min(box.lo, Vec2(s));
                box.hi = glm::max(box.hi, Vec2(s));
                ++box.vertices;
            }
        }
    }
    for (Transform child : node.children()) {
        Project(camera, child, box);
    }
}

ScreenBox GunBox(GameSession& game) {
    Transform player = game.Player()->transform();
    const Camera& camera = *game.Player()->MainCamera.gameObject().GetComponent<Camera>();
    ScreenBox box;
    for (const char* part : {"Gun", "Drum", "Hub"}) {
        Project(camera, player.Find(part), box);
    }
    return box;
}

::testing::AssertionResult OnScreen(const ScreenBox& box, Vec2 screen) {
    if (box.vertices == 0) {
        return ::testing::AssertionFailure() << "no gun mesh is drawn";
    }
    // Clear of the colour buttons' row below and of the HUD's line above.
    const float buttonsTop = Vantrok::GameLogic::UI::ColorStripFor(screen).Top();
    if (box.lo.y < buttonsTop) {
        return ::testing::AssertionFailure() << "the gun reaches down to " << box.lo.y
                                             << ", into the colour buttons' row (up to " << buttonsTop << ")";
    }
    if (Transform top = GameObject::Find("Hud").transform().Find("Top");
        top && top.gameObject().activeSelf()) {
        const float lineBottom = ui::ScreenRect(top).min.y;
        if (box.hi.y > lineBottom) {
            return ::testing::AssertionFailure()
                   << "the gun reaches up to " << box.hi.y << ", into the HUD's line";
        }
    }
    if (box.behind || box.lo.x < 0 || box.lo.y < 0 || box.hi.x > screen.x || box.hi.y > screen.y) {
        return ::testing::AssertionFailure()
               << "the gun covers (" << box.lo.x << ", " << box.lo.y << ") to (" << box.hi.x << ", "
               << box.hi.y << ") of " << screen.x << "x" << screen.y
               << (box.behind ? ", partly behind the near plane" : "");
    }
    return ::testing::AssertionSuccess();
}

struct AspectCase {
    const char* name;
    Vec2 size;
};

void PrintTo(const AspectCase& c, std::ostream* os) {
    *os << c.name << " " << c.size.x << "x" << c.size.y;
}

const AspectCase kAspects[] = {
    {"16:9", {1280, 720}},
    {"4:3", {1024, 768}},
    {"portrait 9:16", {720, 1280}},
};

// Aim points as fractions of the screen: the corners, the middles of the edges, the centre.
const Vec2 kAims[] = {{0.01f, 0.01f}, {0.5f, 0.01f},  {0.99f, 0.01f}, {0.99f, 0.5f}, {0.99f, 0.99f},
                      {0.5f, 0.99f},  {0.01f, 0.99f}, {0.01f, 0.5f},  {0.5f, 0.5f}};

class GunViewE2ETest : public ::testing::TestWithParam<AspectCase> {
protected:
    void SetUp() override { previous_ = Input::screenSize(); }
    void TearDown() override { Input::SetScreenSize(previous_); }
    Vec2 previous_;
};

} // namespace

TEST_P(GunViewE2ETest, TheGunStaysOnScreenWhileAimingAnywhereAndDuringAStageMove) {
    const Vec2 screen = GetParam().size;
    GameSession game;
    ASSERT_TRUE(game.booted());
    Input::SetScreenSize(screen); // the window's size, as a resize would set it
    game.Frames(1);
    game.Tap(screen * 0.5f);
    game.Frames(30);
    EXPECT_TRUE(OnScreen(GunBox(game), screen)) << "at rest";

    for (const Vec2& aim : kAims) {
        const Vec2 p = aim * screen;
        SCOPED_TRACE("holding at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        Input::Feed({InputEvent::Kind::PointerMove, p, {}});
        Input::Feed({InputEvent::Kind::PointerDown, p, {}});
        for (int i = 0; i < 20; ++i) {
            game.Frames(1);
            ASSERT_TRUE(OnScreen(GunBox(game), screen)) << "frame " << i;
        }
        // The player node (its trigger, the collect points) turns all the way to the aim point:
        // only the drawn gun is held back.
        const Transform node = game.Player()->transform();
        const Vec3 toAim = game.Player()->gameObject().GetComponent<TouchAim>()->point - node.position();
        EXPECT_LT(glm::degrees(std::acos(std::min(1.0f, glm::dot(node.forward(), glm::normalize(toAim))))),
                  0.5f);
        Input::Feed({InputEvent::Kind::PointerUp, p, {}});
        game.Frames(1);
    }

    // The stage ends; the rig turns back, moves 24 m on and turns to stage 2's first target.
    const Transform rig = game.Player()->MainCamera;
    const float startZ = rig.position().z;
    game.KillRegisteredEnemies();
    bool arrived = false;
    for (int frame = 0; frame < 9 * 60; ++frame) {
        game.Frames(1);
        ASSERT_TRUE(OnScreen(GunBox(game), screen))
            << "at " << game.time() << " s, rig at z " << rig.position().z;
        arrived = arrived || rig.position().z > startZ + 23.9f;
    }
    EXPECT_TRUE(arrived);
}

INSTANTIATE_TEST_SUITE_P(Aspects, GunViewE2ETest, ::testing::ValuesIn(kAspects),
                         [](const ::testing::TestParamInfo<AspectCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });

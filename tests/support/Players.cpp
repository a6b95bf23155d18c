/*
 * Plays the game by feeding pointer and key events between frames, choosing them from what the
 * camera projects onto the screen. Both players walk the level's stages and enemies, project each
 * ball and keep those in front of the near plane and inside the screen. The careless one draws a
 * random action and then lets a random gap pass; the other steps one frame at a time and acts only
 * once its next allowed time has come.
 */
#include "tests/support/Players.h"

#include "game/core/GameMgr.h"
#include "game/core/LevelPlay.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <optional>
#include <vector>

namespace testing_support {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
// Indexed by the integer value of a ball's colour, so the enum's order must match these keys and
// its values must stay within 0 to 3 here.
constexpr const char* kColourKeys[4] = {"1", "2", "3", "4"};

// The move goes first, so the pointer is already at the point when the button goes down.
void Press(engine::Vec2 at) {
    engine::Input::Feed({engine::InputEvent::Kind::PointerMove, at, {}});
    engine::Input::Feed({engine::InputEvent::Kind::PointerDown, at, {}});
}
void Release(engine::Vec2 at) {
    engine::Input::Feed({engine::InputEvent::Kind::PointerUp, at, {}});
}
// Down and up are fed together, with no frame between them.
void KeyPress(const char* key) {
    engine::Input::Feed({engine::InputEvent::Kind::KeyDown, {}, key});
    engine::Input::Feed({engine::InputEvent::Kind::KeyUp, {}, key});
}
} // namespace

namespace {
// The screen points of every ball still on an enemy of the level in play.
struct BallInView {
    engine::Vec2 at;
    ColorEeum colour;
};
// Gives an empty list when the player, camera or level is absent, and callers then keep their
// random choice. Only the projection is tested, so a ball hidden behind another one is listed too.
std::vector<BallInView> BallsInView() {
    std::vector<BallInView> out;
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Vantrok::GameLogic::Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    engine::Camera* camera = player != nullptr && player->MainCamera
                                 ? player->MainCamera.gameObject().GetComponent<engine::Camera>()
                                 : nullptr;
    if (camera == nullptr || !Mgr::LevelsMgr::HasInstance() || !Mgr::LevelsMgr::Instance().currentLevelGo) {
        return out;
    }
    const engine::Vec2 screen = engine::Input::screenSize();
    for (engine::Transform stage : Mgr::LevelsMgr::Instance().currentLevelGo.transform().children()) {
        for (engine::Transform child : stage.children()) {
            const auto* enemy = child.gameObject().GetComponent<Vantrok::GameLogic::Enemey>();
            if (enemy == nullptr) {
                continue;
            }
            for (const auto& bodyRef : enemy->generateBallBodies) {
                if (const Vantrok::GameLogic::EnemyBallBody* body = bodyRef.Get()) {
                    for (engine::GameObject ball : body->listBallSript) {
                        if (!ball) {
                            continue;
                        }
                        const engine::Vec3 sp = camera->WorldToScreenPoint(ball.transform().position());
                        // The depth test is needed because a point behind the camera can still
                        // project to x and y within the screen.
                        if (sp.z > camera->nearClipPlane && sp.x >= 0.0f && sp.y >= 0.0f && sp.x < screen.x &&
                            sp.y < screen.y) {
                            // The colour is read from the enemy, so all balls of one enemy are
                            // listed with the same colour.
                            out.push_back({engine::Vec2(sp.x, sp.y), enemy->colorEeum});
                        }
                    }
                }
            }
        }
    }
    return out;
}
} // namespace

// Drops the low 8 of the generator's 32 bits and divides the other 24 by 2^24, which a float holds
// exactly. An output of 0x80000000 becomes 8388608 / 16777216 = 0.5, so Draw(2, 8) gives 5.
float CarelessPlayer::Draw(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng_() >> 8) / 16777216.0f;
}

// With n = 4 a draw of 0.8 gives 3.2, so index 3. The min guards against float rounding up to n; n
// must not be 0, since n - 1 would wrap round.
size_t CarelessPlayer::Pick(size_t n) {
    return std::min(n - 1, static_cast<size_t>(Draw(0.0f, 1.0f) * static_cast<float>(n)));
}

// The time is checked only between actions, so the last action and its gap may run past the end.
// Every draw advances the one generator: adding or removing one changes all later actions of a
// seed.
void CarelessPlayer::Play(GameSession& game, double seconds) {
    const double end = game.time() + seconds;
    const engine::Vec2 screen = engine::Input::screenSize();
    while (game.time() < end) {
        const float roll = Draw(0.0f, 1.0f);
        // The bands of the roll give 14% colour keys, 3% Space, 1% Escape and 82% taps.
        if (roll < 0.14f) {
            // A colour key: any one, or the colour of something in view.
            int colour = static_cast<int>(Draw(0.0f, 3.999f));
            const std::vector<BallInView> balls = BallsInView();
            if (!balls.empty() && Draw(0.0f, 1.0f) < 0.7f) {
                colour = static_cast<int>(balls[Pick(balls.size())].colour);
            }
            // The index stays within 0 to 3 for the random choice, because a draw below 4 is cut
            // down to a whole number.
            KeyPress(kColourKeys[colour]);
            ++keys_;
        } else if (roll < 0.17f) {
            KeyPress("Space");
            ++keys_;
        } else if (roll < 0.18f) {
            // Escape, and back to the game a moment later.
            KeyPress("Escape");
            game.Frames(static_cast<int>(Draw(1.0f, 30.0f)));
            KeyPress("Escape");
            keys_ += 2;
        } else {
            // A third of the taps go anywhere; the others at something in view (a ball of any
            // enemy, a little off), as a player who glances at the enemies but not at the colours.
            engine::Vec2 at(Draw(0.0f, screen.x - 1.0f), Draw(0.0f, screen.y - 1.0f));
            if (Draw(0.0f, 1.0f) < 0.67f) {
                const std::vector<BallInView> balls = BallsInView();
                if (!balls.empty()) {
                    // The offset can carry a point near the edge off the screen, so it is clamped:
                    // a ball at x = 10 with an offset of -25 is tapped at 0, not at -15.
                    at = glm::clamp(balls[Pick(balls.size())].at +
                                        engine::Vec2(Draw(-30.0f, 30.0f), Draw(-30.0f, 30.0f)),
                                    engine::Vec2(0.0f), screen - 1.0f);
                }
            }
            Press(at);
            // Holds the button for 2 to 7 frames.
            game.Frames(static_cast<int>(Draw(2.0f, 8.0f)));
            Release(at);
            ++taps_;
        }
        // 2 to 5 actions a second.
        const double gap = Draw(0.2f, 0.5f);
        // The condition never holds, so this simply runs the game for the whole gap.
        game.RunUntil([] { return false; }, gap);
    }
}

// Each turn runs one frame, ends a tap in progress, notes whether a level ended, and only then
// thinks about a new action. The first three come before the wait for nextAt, so a level that ends
// during a wait is still counted even if another starts before the wait is over.
void NearestBallPlayer::Play(GameSession& game, int levels, double seconds) {
    const double end = game.time() + seconds;
    double nextAt = 0.0;
    double panelSince = -1.0;
    int ended = 0;
    bool wasInPlay = false;
    while (game.time() < end && ended < levels) {
        game.world().Frame(kFrame);
        // Ends the tap begun in an earlier turn, once the frame just run has had the button down.
        if (engine::Input::GetMouseButton(0)) {
            Release(engine::Input::mousePosition());
        }
        const bool inPlay = Mgr::LevelPlay::Instance().inPlay();
        // Only the change from in play to not in play counts, so the time before the first level
        // is no ending.
        if (wasInPlay && !inPlay) {
            ++ended;
        }
        wasInPlay = inPlay;
        if (game.time() < nextAt) {
            continue;
        }
        Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
        if (ui.IsOpen(PanelType::PanelWin) || ui.IsOpen(PanelType::PanelLose)) {
            // Remembers when the panel was first seen open; a negative value means none is being
            // timed. Space follows once it has been open for more than half a second, and the
            // reset gives the next panel its own wait.
            panelSince = panelSince < 0.0 ? game.time() : panelSince;
            if (game.time() - panelSince > 0.5) {
                KeyPress("Space");
                nextAt = game.time() + 0.5;
                panelSince = -1.0;
            }
            continue;
        }
        if (ui.IsOpen(PanelType::PanelMain)) {
            Press(game.ScreenCentre());
            nextAt = game.time() + 0.2;
            continue;
        }
        Vantrok::GameLogic::Player* player = game.Player();
        auto* weapon = player != nullptr ? player->GetWeapon<Vantrok::GameLogic::Weapon>() : nullptr;
        engine::Camera* camera = player != nullptr && player->MainCamera
                                     ? player->MainCamera.gameObject().GetComponent<engine::Camera>()
                                     : nullptr;
        const engine::GameObject level = Mgr::LevelsMgr::Instance().currentLevelGo;
        if (weapon == nullptr || camera == nullptr || !level) {
            continue;
        }
        // Every ball still on an enemy, as the screen shows it.
        const engine::Vec2 screen = engine::Input::screenSize();
        const engine::Vec3 eye = player->transform().position();
        struct Seen {
            float distance;
            engine::Vec2 at;
            ColorEeum colour;
            bool ahead;
        };
        // The nearest ball of the gun's colour and the nearest of any colour, gathered in the same
        // pass.
        std::optional<Seen> ours, any;
        const auto& registry = Mgr::EnemyMgr::Instance().enemies;
        for (engine::Transform stage : level.transform().children()) {
            for (engine::Transform child : stage.children()) {
                auto* enemy = child.gameObject().GetComponent<Vantrok::GameLogic::Enemey>();
                if (enemy == nullptr) {
                    continue;
                }
                // An enemy that is in the scene but not in the registry counts as ahead. This
                // affects only the shotsAhead tally, not the choice of target.
                const bool ahead =
                    std::find(registry.begin(), registry.end(),
                              engine::Ref<Vantrok::GameLogic::Enemey>(enemy)) == registry.end();
                for (const auto& bodyRef : enemy->generateBallBodies) {
                    const Vantrok::GameLogic::EnemyBallBody* body = bodyRef.Get();
                    if (body == nullptr) {
                        continue;
                    }
                    for (engine::GameObject ball : body->listBallSript) {
                        if (!ball || !ball.activeInHierarchy()) {
                            continue;
                        }
                        const engine::Vec3 p = ball.transform().position();
                        const engine::Vec3 sp = camera->WorldToScreenPoint(p);
                        if (sp.z <= camera->nearClipPlane || sp.x < 0.0f || sp.y < 0.0f || sp.x >= screen.x ||
                            sp.y >= screen.y) {
                            continue;
                        }
                        const Seen seen{glm::distance(p, eye), engine::Vec2(sp.x, sp.y), enemy->colorEeum,
                                        ahead};
                        // The strict comparison keeps the first ball found when two are equally
                        // far.
                        if (!any || seen.distance < any->distance) {
                            any = seen;
                        }
                        if (enemy->colorEeum == weapon->GetCurrentColor() &&
                            (!ours || seen.distance < ours->distance)) {
                            ours = seen;
                        }
                    }
                }
            }
        }
        // With a red gun, a blue ball at distance 8 and a red one at 10, the blue key is pressed
        // and nothing is tapped this turn. After the 0.4 s wait the scene is read afresh, so the
        // target may be another ball by then.
        if (any && any->colour != weapon->GetCurrentColor()) {
            // The nearest ball in view is of another colour: it would stop every shot of ours.
            KeyPress(kColourKeys[static_cast<int>(any->colour)]);
            nextAt = game.time() + 0.4;
        } else if (ours) {
            Press(ours->at);
            ++shots_;
            shotsAhead_ += ours->ahead ? 1 : 0;
            // A sixth of a second between taps keeps the rate to six a second: after a tap at
            // 10.00 s the next comes no earlier than about 10.17 s.
            nextAt = game.time() + 1.0 / 6.0;
        } else if (any) {
            KeyPress(kColourKeys[static_cast<int>(any->colour)]);
            nextAt = game.time() + 0.4;
        }
    }
}

} // namespace testing_support

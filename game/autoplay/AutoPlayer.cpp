/*
 * Plays the game by looking at its state each frame and feeding pointer and key events into the
 * input queue. Update is the driver: it lifts a held pointer, records a finished level, then, once
 * nextActionAt_ has passed, handles the end panels, the main panel or a shot through Play. Play
 * picks an enemy and AimAt finds a ball of it that a shot can reach, or changes colour first. Tap
 * and Key set the time of the next action, which paces everything else. With a seed, Draw supplies
 * all the variation, so the order of its calls is part of what a seed reproduces.
 */
#include "game/autoplay/AutoPlayer.h"

#include "game/core/GameMgr.h"
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/BallScript.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"

#include <cmath>
#include <cstdio>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(AutoPlayer);

namespace {

// Keys of the colour buttons, in ColorEeum order.
constexpr const char* kColorKeys[4] = {"1", "2", "3", "4"};

// Body parts in the order the player aims at them: the spine brings the whole enemy down.
int AimPriority(CharacterJoint j) {
    switch (j) {
    case CharacterJoint::Spine:
        return 0;
    case CharacterJoint::Chest:
        return 1;
    case CharacterJoint::Knee_L:
    case CharacterJoint::Knee_R:
        return 2;
    // The remaining parts are still candidates; they just sort last.
    default:
        return 3;
    }
}

} // namespace

std::string LevelResult::Line() const {
    char buf[160];
    // The index counts from 0 and the text from 1, so index 0 prints as "level 1". snprintf cuts
    // the text off if it would outgrow buf.
    std::snprintf(buf, sizeof buf, "level %d: %s in %.2f s, %d shots, %d balls taken", level + 1,
                  won ? "won" : "lost", seconds, shots, ballsTaken);
    return buf;
}

void AutoPlayer::OnEnable() {
    Msg::MsgDispatcher::RegisterLogicMsg(this, Msg::MsgRegisterName::GenerateGunBall,
                                         Msg::MsgCallback(this, &AutoPlayer::OnGunBall));
}

void AutoPlayer::OnDisable() {
    Msg::MsgDispatcher::UnRegisterLogicMsg(this, Msg::MsgRegisterName::GenerateGunBall,
                                           Msg::MsgCallback(this, &AutoPlayer::OnGunBall));
}

void AutoPlayer::OnGunBall(Msg::MsgParams&) {
    // Balls that arrive between levels are not counted, since current_ then still holds the level
    // already stored.
    if (playing_) {
        ++current_.ballsTaken;
    }
}

float AutoPlayer::Draw() {
    // The top 24 bits as a fraction: the same numbers from the same seed on every standard library.
    return rng_ ? static_cast<float>((*rng_)() >> 8) / 16777216.0f : 0.0f;
}

void AutoPlayer::Tap(const engine::Vec2& screen) {
    engine::Vec2 at = screen;
    if (rng_) {
        const float angle = Draw() * 6.2831853f;
        // The square root spreads taps evenly over the disc instead of crowding its centre: with
        // aimSpread 12, a draw of 0.25 gives radius 6. Angle and radius are drawn in separate
        // statements, which fixes the order of the two draws.
        const float radius = aimSpread * std::sqrt(Draw());
        at += engine::Vec2(std::cos(angle), std::sin(angle)) * radius;
    }
    engine::Input::Feed({engine::InputEvent::Kind::PointerMove, at, {}});
    engine::Input::Feed({engine::InputEvent::Kind::PointerDown, at, {}});
    // A finger stays down a moment: long enough for the muzzle flash and the reticle to show.
    releaseAt_ = engine::Time::timeAsDouble() + kTapHold;
    releasePoint_ = at;
    // Without a seed Draw returns 0, so the wait is exactly tapInterval; with one, the defaults
    // give between about 0.17 and 0.47 seconds.
    nextActionAt_ = engine::Time::timeAsDouble() + tapInterval + reactionSpread * Draw();
}

void AutoPlayer::Key(const char* key) {
    engine::Input::Feed({engine::InputEvent::Kind::KeyDown, {}, key});
    engine::Input::Feed({engine::InputEvent::Kind::KeyUp, {}, key});
    nextActionAt_ = engine::Time::timeAsDouble() + tapInterval + reactionSpread * Draw();
}

// Clearing playing_ keeps Update from recording the same level again on the following frames,
// while the end panel is still open. The result is stored before onLevel runs, so the callback
// already finds it in results().
void AutoPlayer::Finish(bool won) {
    current_.won = won;
    current_.seconds = engine::Time::timeAsDouble() - levelStart_;
    results_.push_back(current_);
    playing_ = false;
    if (onLevel) {
        onLevel(current_);
    }
}

void AutoPlayer::Update() {
    // Comes before every early return, so the pointer goes up on time even during the wait between
    // actions or when the managers are gone.
    if (releaseAt_ >= 0.0 && engine::Time::timeAsDouble() >= releaseAt_) {
        engine::Input::Feed({engine::InputEvent::Kind::PointerUp, releasePoint_, {}});
        releaseAt_ = -1.0;
    }
    if (!Mgr::UIMgr::HasInstance() || !Mgr::LevelsMgr::HasInstance()) {
        return;
    }
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    const bool won = ui.IsOpen(PanelType::PanelWin);
    const bool lost = ui.IsOpen(PanelType::PanelLose);
    // Also ahead of the wait, so the recorded time does not include what is left of it.
    if (playing_ && (won || lost)) {
        Finish(won);
    }
    if (engine::Time::timeAsDouble() < nextActionAt_) {
        return;
    }
    const engine::Vec2 screen = engine::Input::screenSize();
    if (won || lost) {
        // The panel stays up long enough for a watcher to read it, then its button.
        if (panelSince_ < 0.0) {
            panelSince_ = engine::Time::timeAsDouble();
        }
        if (engine::Time::timeAsDouble() - panelSince_ < kPanelLook) {
            return;
        }
        Key("Space");
        // Replaces the shorter wait set by Key, giving the panel half a second to close. If it is
        // still open then, panelSince_ is unchanged and the key is pressed again at once.
        nextActionAt_ = engine::Time::timeAsDouble() + 0.5;
        return;
    }
    panelSince_ = -1.0;
    if (ui.IsOpen(PanelType::PanelMain)) {
        current_ = LevelResult{};
        // Stage indices repeat from level to level; without this reset, a walk to the same index
        // would reuse the last level's decision.
        walkStage_ = -1;
        current_.level = Mgr::LevelsMgr::Instance().currentLevelIndex;
        levelStart_ = engine::Time::timeAsDouble();
        playing_ = true;
        Tap(screen * 0.5f);
        return;
    }
    if (playing_) {
        // Play leaves nextActionAt_ alone when it finds nothing to shoot at, so it is tried again
        // on the next frame.
        Play();
    }
}

void AutoPlayer::Play() {
    // The target: the registered enemy nearest to the player that still stands.
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    if (player == nullptr || !Mgr::EnemyMgr::HasInstance()) {
        return;
    }
    Enemey* target = nullptr;
    float best = 1e30f;
    for (const engine::Ref<Enemey>& ref : Mgr::EnemyMgr::Instance().enemies) {
        Enemey* e = ref.Get();
        if (e == nullptr || e->enemystate == EnemyState::Death) {
            continue;
        }
        const float d = glm::length(e->transform().position() - player->transform().position());
        if (d < best) {
            best = d;
            target = e;
        }
    }
    // The result of AimAt is ignored: even when no line of fire is found, a standing enemy of this
    // stage rules out shooting ahead.
    if (target != nullptr) {
        AimAt(*target);
        return;
    }
    // No enemy of the stage in play left: the rig is about to walk, or walks, to the next one.
    if (Enemey* ahead = rng_ ? EnemyAhead(player->transform().position()) : nullptr) {
        // AimAt may only change colour, so the shots are counted by difference: 7 before and 8
        // after adds one, a colour change adds none. Shots ahead are therefore included in shots
        // as well.
        const int shots = current_.shots;
        AimAt(*ahead);
        current_.shotsAhead += current_.shots - shots;
    }
}

Enemey* AutoPlayer::EnemyAhead(const engine::Vec3& from) {
    if (!Mgr::LevelStageMgr::HasInstance() || !Mgr::LevelsMgr::HasInstance()) {
        return nullptr;
    }
    // Once the stage has finished, the index names the stage the rig walks to.
    const int next = Mgr::LevelStageMgr::Instance().CurrentStageIndex();
    const engine::GameObject level = Mgr::LevelsMgr::Instance().currentLevelGo;
    const engine::Transform stage = level ? level.transform().GetChild(next) : engine::Transform();
    // Play passes over dead enemies, but here the list must be empty: while any entry remains, the
    // stage counts as unfinished and its index does not yet name the next one.
    if (!stage || !Mgr::EnemyMgr::Instance().enemies.empty()) {
        return nullptr;
    }
    // Drawn once per walk and remembered. This code can run on many frames of one walk, and a
    // fresh draw each time would soon turn a one-in-two chance into near certainty.
    if (walkStage_ != next) {
        walkStage_ = next;
        shootOnWalk_ = Draw() < 0.5f;
    }
    if (!shootOnWalk_) {
        return nullptr;
    }
    Enemey* nearest = nullptr;
    float best = 1e30f;
    for (engine::Transform child : stage.children()) {
        Enemey* e = child.gameObject().GetComponent<Enemey>();
        if (e == nullptr || e->enemystate == EnemyState::Death) {
            continue;
        }
        const float d = glm::length(e->transform().position() - from);
        if (d < best) {
            best = d;
            nearest = e;
        }
    }
    return nearest;
}

// Returns true when it has fed input, be it a shot or a colour key, and false when no candidate
// gave a usable line. The manager and player are used unchecked because Play has already tested
// them.
bool AutoPlayer::AimAt(Enemey& target) {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm->player.Get();
    Weapon* weapon = player->GetWeapon<Weapon>();
    engine::Camera* camera =
        player->MainCamera ? player->MainCamera.gameObject().GetComponent<engine::Camera>() : nullptr;
    if (weapon == nullptr || camera == nullptr || !weapon->CenterNode()) {
        return false;
    }
    // Candidate balls, best body parts first.
    std::vector<std::pair<int, engine::GameObject>> balls;
    for (const engine::Ref<EnemyBallBody>& bodyRef : target.generateBallBodies) {
        EnemyBallBody* body = bodyRef.Get();
        // Balls of a part that has dispersed are no longer targets.
        if (body == nullptr || body->disperseState == EnemyDisperseState::Disperse) {
            continue;
        }
        for (engine::GameObject b : body->listBallSript) {
            if (b) {
                balls.emplace_back(AimPriority(body->characterJoint), b);
            }
        }
    }
    if (balls.empty()) {
        return false;
    }
    // A stable sort keeps the balls of equal priority in their listed order, so the cursor steps
    // through them consistently from call to call.
    std::stable_sort(balls.begin(), balls.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Walk the candidates from a moving cursor so that consecutive shots spread over the part.
    const engine::Vec3 start = weapon->CenterNode().position();
    const engine::Vec3 half = weapon->transform().localScale() / Weapon::kBoxScaleDivisor;
    const engine::Quat orientation = engine::EulerToQuat(engine::Vec3(0.0f, 30.0f, 0.0f));
    const engine::Vec2 screenSize = engine::Input::screenSize();
    // Caps the box casts made in one call, since a call without a usable line is repeated on the
    // next frame.
    const size_t tries = std::min<size_t>(balls.size(), 24);
    for (size_t k = 0; k < tries; ++k) {
        // With 10 balls and the cursor at 3, the tries go 3, 0, 7, 4: steps of 7 jump across the
        // body instead of testing neighbours that are likely blocked by the same thing.
        const size_t i = (aimCursor_ + k * 7) % balls.size();
        const engine::Vec3 p = balls[i].second.transform().position();
        const engine::Vec3 sp = camera->WorldToScreenPoint(p);
        // A point behind the camera or outside the screen cannot be tapped.
        if (sp.z <= 0.0f || sp.x < 0.0f || sp.y < 0.0f || sp.x >= screenSize.x || sp.y >= screenSize.y) {
            continue;
        }
        const engine::Ray ray = camera->ScreenPointToRay(engine::Vec2(sp.x, sp.y));
        // The direction comes from the camera's ray but the box starts at the weapon, so the first
        // thing hit need not be the ball aimed at. That is why the checks below look at the front
        // hit and not at balls[i].
        const std::vector<engine::RaycastHit> hits =
            engine::Physics::BoxCastAll(start, half, orientation, ray.direction, weapon->distance,
                                        static_cast<uint32_t>(weapon->layerMask));
        if (hits.empty()) {
            continue;
        }
        BallScript* first = hits.front().gameObject.GetComponent<BallScript>();
        if (first == nullptr) {
            continue; // something else is in the way: look for another line
        }
        if (first->colorEeum != weapon->GetCurrentColor()) {
            auto* panel = dynamic_cast<UI::PanelChangeWeaponColor*>(
                Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor));
            engine::ui::Button* button = panel != nullptr ? panel->ButtonFor(first->colorEeum) : nullptr;
            if (button == nullptr || !button->gameObject().activeInHierarchy()) {
                continue; // no button for that colour: find a line that starts with our colour
            }
            // Choose the colour of what is in the line of sight, as a player would, then wait for the turn.
            Key(kColorKeys[static_cast<int>(first->colorEeum)]);
            // Set after Key, which would otherwise leave its own wait in place. The cursor is not
            // moved, so the next call starts again from the same candidate, now with the matching
            // colour.
            nextActionAt_ = engine::Time::timeAsDouble() + player->weaponRotateSpeed + 0.1;
            return true;
        }
        // The next shot starts one ball further on; the modulo above wraps it, so after index 9 of
        // 10 comes 0.
        aimCursor_ = i + 1;
        ++current_.shots;
        Tap(engine::Vec2(sp.x, sp.y));
        return true;
    }
    // Shifts the starting point so that the next frame tries other balls. With more than 24
    // candidates, an unmoved cursor would keep testing the same ones.
    aimCursor_ += 1;
    return false;
}

} // namespace Vantrok::GameLogic

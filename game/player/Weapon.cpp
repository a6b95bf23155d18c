/*
 * Fires a barrel and fills its magazine. OpenFire casts a box from Center in the pointer's
 * direction, and TakenCount splits the hits into balls taken and whatever stops the shot; the
 * event, the mark and the taking loop all go by that count, which relies on nearest-first order.
 * Taken balls leave their enemy and are handed to ChangeBallState with a wait. Magazine balls are
 * made separately by GenerateGunBall, and the size of gunBalls is both their cap and the next free
 * spot, so the list and the nodes are emptied together.
 */
#include "game/player/Weapon.h"

#include "game/core/GameMgr.h"
#include "game/core/GameSounds.h"
#include "game/core/LevelPlay.h"
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"
#include "game/core/ResourceMgr.h"
#include "game/core/TransformHelper.h"
#include "game/effects/GameEffects.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/BallScript.h"
#include "game/player/Player.h"
#include "game/player/ShotMarks.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Events.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(Weapon);

namespace {
constexpr const char* kBarrelMesh = "qiang.004";

// The head of every warning about a weapon: weapon "name".
engine::About Named(const Weapon& weapon) {
    return {"weapon", weapon.gameObject().name()};
}
const engine::Vec3 kCastEuler{0.0f, 30.0f, 0.0f};
const engine::Vec3 kGunBallForce{0.0f, 0.0f, -20.0f};

// Where the n-th gun ball appears below "CollectBallPoint" (metres; the magazine's scale undoes the
// weapon's): a shot's balls all arrive in one frame, and made on one spot they would burst apart
// out of the magazine. They come in layers of 4 x 4, a little more than a ball (1.5 cm) apart, each
// layer above the last, with a shift of half a millimetre that lets the heap tumble as it settles.
engine::Vec3 GunBallSpot(size_t n) {
    constexpr float kSpacing = 0.0165f;
    constexpr size_t kSide = 4;
    const size_t inLayer = n % (kSide * kSide);
    const float x = (float(inLayer % kSide) - 1.5f) * kSpacing;
    const float z = (float(inLayer / kSide) - 1.5f) * kSpacing;
    // The remainder runs from 0 to 4, so the shift runs from -1 mm to +1 mm. The ball 16 places
    // later, straight above, gets another remainder, so columns do not line up exactly. Ball 23
    // sits in layer 1, column 3, row 1 with a shift of -0.5 mm: (0.02425, 0.0165, -0.00775).
    const float shift = 0.0005f * (float((n * 7) % 5) - 2.0f);
    return {x + shift, kSpacing * float(n / (kSide * kSide)), z - shift};
}

// Null covers both a hit without an object and an object that is no ball; callers treat either as
// something that stops the shot.
BallScript* BallOf(const engine::RaycastHit& hit) {
    return hit.gameObject ? hit.gameObject.GetComponent<BallScript>() : nullptr;
}

// The balls a shot takes: the hits (nearest first) in front of the first thing that is not a ball
// of the gun's colour. Returns how many of the first hits those are.
size_t TakenCount(const std::vector<engine::RaycastHit>& hits, ColorEeum color) {
    size_t n = 0;
    while (n < hits.size()) {
        const BallScript* ball = BallOf(hits[n]);
        // With a red gun, hits of red, red, blue, red give 2: the blue ball shields the last red
        // one.
        if (ball == nullptr || ball->colorEeum != color) {
            break;
        }
        ++n;
    }
    return n;
}

// The "shot" event: the balls the shot takes, and what the shot met first (a ball of any colour,
// something else, or nothing).
nlohmann::json ShotEvent(const std::vector<engine::RaycastHit>& hits, ColorEeum color) {
    const size_t taken = TakenCount(hits, color);
    int ahead = 0; // of those, balls of enemies whose stage is not in play (not registered)
    const auto& registry = Mgr::EnemyMgr::Instance().enemies;
    for (size_t i = 0; i < taken; ++i) {
        // BallOf needs no null check here, since TakenCount let only balls through. A ball whose
        // body or enemy is gone is not counted as ahead.
        const EnemyBallBody* body = BallOf(hits[i])->EnemyBody.Get();
        if (body != nullptr && body->enemyGo &&
            std::find(registry.begin(), registry.end(), body->enemyGo) == registry.end()) {
            ++ahead;
        }
    }
    const char* first = "nothing";
    if (!hits.empty()) {
        first = BallOf(hits.front()) != nullptr ? "ball" : "other";
    }
    return {{"colour", ColorName(color)}, {"taken", taken}, {"ahead", ahead}, {"first_hit", first}};
}
} // namespace

void Weapon::Fields(engine::FieldVisitor& v) {
    v.Field("Center", Center);
    v.Field("Front", Front);
    v.Field("CollectPoint", CollectPoint);
    v.Enum("CurrentColor", CurrentColor, kColorEeumNames);
    v.Field("layerMask", layerMask);
    v.Field("distance", distance);
    v.List("gunBalls", gunBalls);
}

void Weapon::OnEnable() {
    // Tied to being enabled, so a barrel that Player has switched off makes no balls. OnDisable
    // has to name the same message and handler to undo this.
    Msg::MsgDispatcher::RegisterLogicMsg(this, Msg::MsgRegisterName::GenerateGunBall, GunBallHandler());
}

void Weapon::OnDisable() {
    Msg::MsgDispatcher::UnRegisterLogicMsg(this, Msg::MsgRegisterName::GenerateGunBall, GunBallHandler());
}

void Weapon::Start() {
    // Fields exposes this list too, so it may not be empty here; its size has to start at zero
    // because it picks the first ball's spot.
    gunBalls.clear();
    if (Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get(); gm != nullptr && gm->player) {
        gm->player->SetWeapon(this);
    } else {
        engine::Log::Warning(Named(*this), "no player to hold it");
    }
    Center = Helper::TransformHelper::FindDeepTransform<engine::Transform>(transform(), "Center");
    // No warning when this one is missing: ShowShotMark then starts the mark at Center.
    Front = Helper::TransformHelper::FindDeepTransform<engine::Transform>(transform(), "Front");
    CollectPoint = Helper::TransformHelper::FindDeepTransform<engine::Transform>(transform(), "CollectPoint");
    if (!Center) {
        engine::Log::Warning(Named(*this), "no \"Center\" node below it; it cannot fire");
    }
    if (!CollectPoint) {
        engine::Log::Warning(Named(*this), "no \"CollectPoint\" node below it; taken balls cannot fly to it");
    }
}

void Weapon::OpenFire() {
    if (!Center) {
        engine::Log::Warning(Named(*this), "OpenFire without a \"Center\" node; no shot");
        return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    engine::Camera* camera = player != nullptr && player->MainCamera
                                 ? player->MainCamera.gameObject().GetComponent<engine::Camera>()
                                 : nullptr;
    if (camera == nullptr) {
        engine::Log::Warning(Named(*this),
                             "OpenFire finds no camera on the player's \"MainCamera\" node; no shot");
        return;
    }
    // Only the ray's direction is used. The cast itself starts at the barrel's Center, so it runs
    // parallel to the line of sight.
    const engine::Ray ray = camera->ScreenPointToRay(engine::Input::mousePosition());
    const engine::Vec3 direction = glm::normalize(ray.direction);
    // The box grows with the weapon node's own scale, so rescaling that node also changes how wide
    // a shot reaches.
    const engine::Vec3 halfExtents = transform().localScale() / kBoxScaleDivisor;
    const std::vector<engine::RaycastHit> hits =
        engine::Physics::BoxCastAll(Center.position(), halfExtents, engine::EulerToQuat(kCastEuler),
                                    direction, distance, static_cast<uint32_t>(layerMask));
    engine::Haptics::SoftImpact();
    engine::Audio::Play(GameSounds::shot);
    Mgr::LevelPlay::Instance().CountShot();
    // The event and the mark come before the loop below, because they read the balls' colours and
    // enemies as the cast found them.
    engine::Events::Emit("shot", ShotEvent(hits, CurrentColor));
    ShowShotMark(*player, Center.position(), direction, hits);
    const size_t taken = TakenCount(hits, CurrentColor);
    for (size_t i = 0; i < taken; ++i) {
        BallScript* ball = BallOf(hits[i]);
        // An empty parent takes the ball out of its enemy's hierarchy, so it no longer moves with
        // that enemy.
        ball->transform().SetParent(engine::Transform(), true);
        ball->gameObject().SetLayer(0);
        // Body and enemy are both weak links that may be gone; the ball is taken all the same,
        // only without the angry face.
        if (EnemyBallBody* body = ball->EnemyBody.Get()) {
            if (Enemey* enemy = body->enemyGo.Get()) {
                enemy->ChangeEmotion(EnemyEmotionState::Angry);
            }
        }
        GameEffects::BallTaken(ball->transform().position(), ball->colorEeum);
        ball->ChangeBallState(kTakenBallWait);
    }
    // Steps count from 0: one ball plays step 0, two play step 1, and anything from kTakeSteps up
    // shares the last. The test on `taken` keeps an empty shot from asking for step -1.
    if (taken > 0)
        engine::Audio::Play(GameSounds::take, std::min(static_cast<int>(taken), GameSounds::kTakeSteps) - 1);
}

void Weapon::ShowShotMark(Player& player, const engine::Vec3& start, const engine::Vec3& direction,
                          const std::vector<engine::RaycastHit>& hits) const {
    ShotMarks* marks = player.gameObject().GetComponent<ShotMarks>();
    if (marks == nullptr) {
        return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    // Falls back to white without a GameMgr, so the mark still shows.
    const auto colourOf = [gm](ColorEeum c) { return gm != nullptr ? gm->ColorOf(c) : engine::Color(1.0f); };
    ShotView view;
    view.muzzle = Front ? Front.position() : start;
    view.direction = direction;
    view.colour = colourOf(CurrentColor);
    // Where the shot stopped: at the first hit behind the balls it takes, else (all taken, or
    // nothing in the way) on the ground or at the end of its reach.
    const size_t taken = TakenCount(hits, CurrentColor);
    const bool tookAny = taken > 0;
    if (taken < hits.size()) {
        // The index is valid because `taken` is below the size; it is the first hit the shot did
        // not take.
        const engine::RaycastHit& hit = hits[taken];
        const BallScript* ball = BallOf(hit);
        // A blocking ball is marked at its centre, anything else at the point of contact.
        view.end = ball != nullptr ? ball->transform().position() : hit.point;
        // A ball of another colour counts as Blocked even when others were taken before it; only
        // for other obstacles does it matter whether the shot took any.
        view.how = ball != nullptr ? ShotView::End::Blocked
                                   : (tookAny ? ShotView::End::Took : ShotView::End::Missed);
        if (ball != nullptr) {
            view.blocker = colourOf(ball->colorEeum);
        }
        marks->Show(view);
        return;
    }
    float reach = distance;
    // The ground is the plane y = 0. From a height of 1.5 with direction.y at -0.5 the reach is 3
    // m, unless `distance` is shorter. Level and rising shots skip this, which also avoids
    // dividing by almost zero.
    if (direction.y < -1e-4f) {
        reach = std::min(reach, -start.y / direction.y);
    }
    view.end = start + direction * reach;
    view.how = tookAny ? ShotView::End::Took : ShotView::End::Missed;
    marks->Show(view);
}

void Weapon::ChangeColor(ColorEeum color) {
    // Set before anything can fail: this colour decides which balls a shot takes, so it must
    // change even when the barrel cannot be tinted.
    CurrentColor = color;
    engine::Transform barrel = transform().Find(kBarrelMesh);
    engine::MeshRenderer* renderer =
        barrel ? barrel.gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
    if (renderer == nullptr) {
        engine::Log::Warning(Named(*this), "no renderer on a direct child \"{}\" to tint", kBarrelMesh);
        return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    if (gm == nullptr) {
        engine::Log::Warning(Named(*this), "no GameMgr colour table to tint the barrel");
        return;
    }
    if (engine::MaterialRef m = renderer->material(0)) {
        m->SetColor("_BaseColor", gm->ColorOf(color));
    }
}

// `caller` only names the operation in the warning; a null result tells that caller to leave the
// nodes alone.
engine::Transform Weapon::CollectBallPoint(const char* caller) const {
    engine::Transform point =
        Helper::TransformHelper::FindDeepTransform<engine::Transform>(transform(), "CollectBallPoint");
    if (!point) {
        engine::Log::Warning("{} on {}: no \"CollectBallPoint\" node below it; nothing done", caller,
                             Named(*this));
    }
    return point;
}

void Weapon::GenerateGunBall(Msg::MsgParams& args) {
    // A full magazine ignores further balls without a warning, as this is an ordinary state and
    // not an error.
    if (gunBalls.size() >= kMaxGunBalls) {
        return;
    }
    const std::optional<ColorEeum> color = Msg::ParamAs<ColorEeum>(args, 0);
    if (!color) {
        engine::Log::Warning(Named(*this), "GenerateGunBall without a colour value");
        return;
    }
    engine::Transform parent = CollectBallPoint("GenerateGunBall");
    if (!parent) {
        return;
    }
    engine::GameObject ball = Mgr::ResourceMgr::Instance().CreateSceneObject(kGunBallPath, parent, false);
    if (!ball) {
        return;
    }
    // The size before the push is this ball's index, so the first one gets spot 0.
    ball.transform().SetLocalPosition(GunBallSpot(gunBalls.size()));
    engine::MeshRenderer* renderer = ball.GetComponentInChildren<engine::MeshRenderer>();
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    if (renderer != nullptr && gm != nullptr) {
        if (engine::MaterialRef m = renderer->material(0)) {
            m->SetColor("_Color", gm->ColorOf(*color));
        }
    }
    if (engine::Rigidbody* rb = ball.GetComponent<engine::Rigidbody>()) {
        rb->AddForce(kGunBallForce, engine::ForceMode::Force);
    }
    // Added last, so a call that gave up earlier uses up neither a spot nor a place under the cap.
    gunBalls.push_back(ball);
}

// Destroys what hangs below the node instead of what the list holds, so balls the list has lost
// track of go too. Player::ClearBall calls this on every barrel with a Weapon, switched on or not.
void Weapon::ClearBall() {
    if (engine::Transform point = CollectBallPoint("ClearBall")) {
        for (engine::Transform child : point.children()) {
            engine::Destroy(child.gameObject());
        }
    }
    // Runs even when the node is missing, so the cap and the spots start again from zero.
    gunBalls.clear();
}

} // namespace Vantrok::GameLogic

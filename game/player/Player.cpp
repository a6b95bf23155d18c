#include "game/player/Player.h"

#include "game/core/GameMgr.h"
#include "game/core/GameSounds.h"
#include "game/core/LevelEpoch.h"
#include "game/core/LevelPlay.h"
#include "game/core/TransformHelper.h"
#include "game/core/UpCalls.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/GunFraming.h"
#include "game/player/Weapon.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/TouchAim.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"

#include <cmath>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(Player);

namespace {
// Local angles of the "Gun" node that bring each colour's barrel into place.
const engine::Vec3 kGunAngles[4] = {{0, 0, 0}, {0, 0, 90}, {0, 0, 180}, {0, 0, 270}};
// The aim's damping while it follows a turn towards an enemy, and the one it settles to 0.7 s later.
constexpr float kTurnDamping = 3.0f;
constexpr float kSettledDamping = 100.0f;
constexpr float kSettleDelay = 0.7f;
} // namespace

void Player::Fields(engine::FieldVisitor& v) {
    v.Field("MainCamera", MainCamera);
    v.Field("weaponRotateSpeed", weaponRotateSpeed);
    v.Field("cameraRotateSpeed", cameraRotateSpeed);
    v.Field("effect", effect);
}

void Player::OnEnable() {
    if (Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get()) {
        gm->player = engine::Ref<Player>(this);
    } else {
        engine::Log::Warning("Player enabled before any GameMgr exists: it is not registered");
    }
    MainCamera = transform().parent().parent();
}

void Player::Update() {
    if (!effect) {
        return;
    }
    if (!effect.activeInHierarchy() && engine::Input::GetMouseButtonDown(0)) {
        effect.SetActive(true);
    }
    if (effect.activeInHierarchy() && engine::Input::GetMouseButtonUp(0)) {
        effect.SetActive(false);
    }
}

void Player::LateUpdate() {
    engine::Camera* camera = MainCamera ? MainCamera.gameObject().GetComponent<engine::Camera>() : nullptr;
    if (camera == nullptr) {
        return;
    }
    // The player node keeps the aim's turn (its trigger and the collect points turn with it);
    // only the drawn gun is held on screen.
    gunFraming_.Apply(*camera, transform(), effect);
}

void Player::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Enemy")) {
        return;
    }
    // A dead enemy carried in by its last step loses nothing: find the enemy above the collider.
    for (engine::Transform t = other.transform(); t; t = t.parent()) {
        if (const Enemey* e = t.gameObject().GetComponent<Enemey>()) {
            if (e->enemystate == EnemyState::Death) {
                return;
            }
            break;
        }
    }
    Mgr::EnemyMgr::Instance().EnemeyStop();
    Mgr::LevelPlay::Instance().End(false);
    Mgr::PanelCalls::Open(PanelType::PanelLose);
}

void Player::SetWeapon(IWeapon* w) {
    weapon = engine::Ref<IWeapon>(w);
}

void Player::OpenFire() {
    if (IWeapon* w = weapon.Get()) {
        w->OpenFire();
    }
}

void Player::MoveNextPostion(const engine::Vec3& pos) {
    if (!MainCamera) {
        engine::Log::Warning("MoveNextPostion: the player has no camera rig");
        return;
    }
    engine::Tween::Rotate(MainCamera, engine::IdentityQuat(), 0.5f);
    // The arrival starts the next stage of this level only: a restart during the move kills the
    // tween, and the epoch keeps a completion from reaching a later level in any case.
    const Mgr::Action arrive =
        Mgr::LevelEpoch::Bind(Mgr::Action::Unbound([] { Mgr::StageFlow::StartNextStage(); }));
    engine::Tween::Move(MainCamera, pos, 2.0f).SetDelay(1.0f).OnComplete([arrive] { arrive(); });
    // The aim looks where the rig goes: the point straight ahead of where it will stand. Left on
    // the last target, it would fall behind the rig on the way and turn the gun away.
    engine::TouchAim* aim = gameObject().GetComponent<engine::TouchAim>();
    engine::Transform center = MainCamera.Find("CenterPoint");
    if (aim != nullptr && center) {
        aim->point = pos + center.localPosition();
    }
}

void Player::RotateToEnemey(Enemey* enemey) {
    if (enemey == nullptr || !MainCamera) {
        return;
    }
    const engine::Vec3 d = enemey->transform().position() - transform().position();
    const engine::Quat look = engine::LookRotation(d);
    // Half the look rotation's yaw quaternion, normalised: a turn of 2 atan(y) about the vertical.
    const engine::Quat turn = glm::normalize(engine::Quat(1.0f, 0.0f, look.y, 0.0f));
    engine::Tween::Rotate(MainCamera, turn, 0.5f);
    engine::TouchAim* aim = gameObject().GetComponent<engine::TouchAim>();
    if (aim == nullptr) {
        engine::Log::Warning("RotateToEnemey: the player node has no TouchAim");
        return;
    }
    aim->damping = kTurnDamping;
    aim->point = enemey->transform().position() + engine::Vec3(0.0f, 1.0f, 0.0f);
    engine::Ref<engine::TouchAim> aimRef(aim);
    if (Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get()) {
        // A turn of this level: a new level settles the aim itself (DisableTouchAim).
        gm->DelayExeIEnumerator(kSettleDelay, Mgr::LevelEpoch::Bind(Mgr::Action::Unbound([aimRef] {
                                    if (engine::TouchAim* a = aimRef.Get()) {
                                        a->damping = kSettledDamping;
                                    }
                                })));
    }
}

void Player::DisableTouchAim() {
    transform().SetRotation(engine::IdentityQuat());
    engine::TouchAim* aim = gameObject().GetComponent<engine::TouchAim>();
    engine::Transform center = MainCamera ? MainCamera.Find("CenterPoint") : engine::Transform();
    if (aim == nullptr || !center) {
        engine::Log::Warning("DisableTouchAim: the rig needs a TouchAim on the player and a \"CenterPoint\"");
        return;
    }
    aim->point = center.position();
    // The settling of a turn of the level left behind no longer comes: settle now.
    aim->damping = kSettledDamping;
}

void Player::ClearBall() {
    engine::Transform gun = Gun("ClearBall");
    for (engine::Transform barrel : gun.children()) {
        if (Weapon* w = WeaponOf(barrel)) {
            w->ClearBall();
        }
    }
}

engine::Transform Player::Gun(const char* caller) const {
    engine::Transform gun = transform().Find("Gun");
    if (!gun) {
        engine::Log::Warning("{}: the player node \"{}\" has no \"Gun\"", caller, gameObject().name());
    }
    return gun;
}

Weapon* Player::WeaponOf(engine::Transform barrel) const {
    return barrel ? barrel.gameObject().GetComponent<Weapon>() : nullptr;
}

engine::Transform Player::ShowOnlyBarrel(ColorEeum c, const char* caller) const {
    engine::Transform gun = Gun(caller);
    engine::Transform barrel = gun.GetChild(static_cast<int>(c));
    if (!IsValidColor(c) || !barrel) {
        return engine::Log::Warned(engine::Transform(), "{}: the gun has no barrel for colour {}", caller,
                                   static_cast<int>(c));
    }
    // Every barrel off (object, then weapon), then the chosen barrel's object on.
    for (engine::Transform b : gun.children()) {
        b.gameObject().SetActive(false);
        if (Weapon* w = WeaponOf(b)) {
            w->SetEnabled(false);
        }
    }
    barrel.gameObject().SetActive(true);
    return barrel;
}

void Player::StartWeapon(ColorEeum c) {
    engine::Transform barrel = ShowOnlyBarrel(c, "StartWeapon");
    if (!barrel) {
        return;
    }
    Weapon* chosen = WeaponOf(barrel);
    if (chosen == nullptr) {
        engine::Log::Warning("StartWeapon: barrel \"{}\" has no Weapon", barrel.name());
        return;
    }
    chosen->SetEnabled(true);
    SetWeapon(chosen);
    chosen->ChangeColor(c);
    barrel.parent().SetLocalEulerAngles(kGunAngles[static_cast<int>(c)]);
}

void Player::SetWeaponColor(ColorEeum c) {
    if (IWeapon* current = weapon.Get(); current != nullptr && current->GetCurrentColor() == c) {
        return;
    }
    engine::Transform barrel = ShowOnlyBarrel(c, "SetWeaponColor");
    if (!barrel) {
        return;
    }
    engine::Transform gun = barrel.parent();
    engine::Audio::Play(GameSounds::turn);
    const engine::Ref<Player> self(this);
    auto done = [self, c] {
        if (Player* p = self.Get()) {
            p->ChangeWeapon(c);
        }
    };
    if (c == ColorEeum::Red) {
        engine::Tween::LocalRotate(gun, engine::IdentityQuat(), weaponRotateSpeed).OnComplete(done);
    } else {
        engine::Tween::LocalRotateEuler(gun, kGunAngles[static_cast<int>(c)], weaponRotateSpeed)
            .OnComplete(done);
    }
}

void Player::ChangeWeapon(ColorEeum c) {
    engine::Transform barrel = Gun("ChangeWeapon").GetChild(static_cast<int>(c));
    Weapon* chosen = WeaponOf(barrel);
    if (chosen == nullptr) {
        engine::Log::Warning("ChangeWeapon: no Weapon for colour {}", static_cast<int>(c));
        return;
    }
    chosen->SetEnabled(true);
    IWeapon* previous = weapon.Get();
    if (previous == nullptr) {
        return;
    }
    if (auto* prevComponent = dynamic_cast<engine::Component*>(previous)) {
        prevComponent->gameObject().SetActive(false);
    }
    SetWeapon(chosen);
    chosen->ChangeColor(c);
}

} // namespace Vantrok::GameLogic

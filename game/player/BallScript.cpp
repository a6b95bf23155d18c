#include "game/player/BallScript.h"

#include "game/core/GameMgr.h"
#include "game/core/GameSounds.h"
#include "game/core/LevelPlay.h"
#include "game/core/MsgDispatcher.h"
#include "game/core/MsgRegisterName.h"
#include "game/effects/GameEffects.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

#include "engine/audio/Audio.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(BallScript);

void BallScript::Fields(engine::FieldVisitor& v) {
    v.Enum("colorEeum", colorEeum, kColorEeumNames);
    v.Field("EnemyBody", EnemyBody);
    v.Field("gunPos", gunPos);
    v.Field("isMove", isMove);
}

void BallScript::JoinBody(EnemyBallBody& body, ColorEeum color) {
    colorEeum = color;
    EnemyBody = engine::Ref<EnemyBallBody>(&body);
}

void BallScript::ChangeBallState(float timer) {
    if (EnemyBallBody* body = EnemyBody.Get()) {
        body->RemoveBall(gameObject());
    }
    DisAllBall(timer);
}

void BallScript::DisAllBall(float timer) {
    SetLayer();
    StartCoroutine(Delay(timer));
}

void BallScript::SetLayer() {
    engine::GameObject go = gameObject();
    // The loose ball collides with the sphere its template carries (sized like the bead); one
    // collider a ball keeps ball-ball contacts a plain sphere pair.
    engine::SphereCollider* solid = go.GetComponent<engine::SphereCollider>();
    if (solid == nullptr) {
        solid = go.AddComponent<engine::SphereCollider>();
    }
    solid->SetTrigger(false);
    engine::Rigidbody* rb = go.GetComponent<engine::Rigidbody>();
    if (rb == nullptr) {
        rb = go.AddComponent<engine::Rigidbody>();
    }
    rb->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
    transform().SetParent(engine::Transform(), true);
    go.SetLayer(0);
}

engine::Routine BallScript::Delay(float timer) {
    co_await engine::WaitForSeconds(timer);
    if (!Mgr::LevelEpoch::InPlay(levelEpoch_)) {
        engine::Destroy(gameObject());
        co_return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    Weapon* weapon = player != nullptr ? player->GetWeapon<Weapon>() : nullptr;
    if (weapon == nullptr) {
        engine::Log::Warning(engine::About{"ball", gameObject().name()},
                             "its wait ended with no current weapon; it stays loose");
        co_return;
    }
    if (!weapon->CollectPoint) {
        engine::Log::Warning(engine::About{"ball", gameObject().name()},
                             "weapon \"{}\" has no \"CollectPoint\"; the ball stays loose",
                             weapon->gameObject().name());
        co_return;
    }
    RmoveBallScript(weapon->CollectPoint.position());
}

void BallScript::RmoveBallScript(const engine::Vec3& target) {
    engine::GameObject go = gameObject();
    // The flight drops the rigid body and one sphere of two: a ball made loose with a second solid
    // sphere flies with the other. The loose ball reused its one sphere (a second, the same size
    // on the same body, changes nothing), so here the sphere stays: solid, moved with the node,
    // it still pushes loose balls and gun balls aside on its way.
    if (engine::Rigidbody* rb = go.GetComponent<engine::Rigidbody>()) {
        engine::Destroy(rb);
    }
    gunPos = target;
    isMove = true;
    engine::Tween::ScaleLocal(transform(), engine::Vec3(kFlightScale), kFlightScaleTime)
        .OnComplete(this, &BallScript::Arrived);
}

void BallScript::Arrived() {
    if (!Mgr::LevelEpoch::InPlay(levelEpoch_)) {
        engine::Destroy(gameObject());
        return;
    }
    GameEffects::BallEntersGun(transform().position(), colorEeum);
    engine::Destroy(gameObject());
    Mgr::LevelPlay::Instance().CountTaken();
    engine::Audio::Play(GameSounds::collect, static_cast<int>(colorEeum));
    Msg::MsgDispatcher::SendLogicMsg(this, Msg::MsgRegisterName::GenerateGunBall, Msg::MsgParams{colorEeum});
}

void BallScript::FixedUpdate() {
    if (!isMove) {
        return;
    }
    const float t = engine::Clamp01(engine::Time::deltaTime() * kFlightRate);
    const engine::Vec3 p = transform().position();
    transform().SetPosition(p + (gunPos - p) * t);
}

} // namespace Vantrok::GameLogic

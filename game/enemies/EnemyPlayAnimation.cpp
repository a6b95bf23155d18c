/*
 * Turns orders to the enemy into a turn tween on this node, the `isMove` flag of the EnemyMove one
 * node up, and bools on the animator. Start has to record the rest pose before SmoothFollow runs,
 * since each follow step continues from the pose the previous one saved. Prone and DelayProne
 * share the walk flag: the first clears it, the second sets it again after the wait. A missing
 * animator, player or parent EnemyMove skips its own effect and the rest of the call goes on.
 */
#include "game/enemies/EnemyPlayAnimation.h"

#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/enemies/EnemyMove.h"

#include "engine/anim/Animator.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(EnemyPlayAnimation);

namespace {
constexpr float kTurnSeconds = 0.5f;
constexpr float kProneDelay = 0.8f;
} // namespace

void EnemyPlayAnimation::Fields(engine::FieldVisitor& v) {
    v.Field("_Animator", _Animator);
    v.Field("enemey", enemey);
    v.Field("smoothFollow", smoothFollow);
    v.Field("smoothFollowSpeed", smoothFollowSpeed);
}

void EnemyPlayAnimation::Start() {
    const engine::Transform t = transform();
    lastPosition = t.position();
    localPosition = t.localPosition();
    lastRotation = t.rotation();
    localRotation = t.localRotation();
}

EnemyMove* EnemyPlayAnimation::ParentMove(const char* caller) const {
    const engine::Transform parent = transform().parent();
    EnemyMove* move = parent ? parent.gameObject().GetComponent<EnemyMove>() : nullptr;
    if (move == nullptr) {
        engine::Log::Warning("{} on \"{}\": its parent node carries no EnemyMove", caller,
                             gameObject().name());
    }
    return move;
}

// Sets the bool to true; nothing here sets one back to false.
void EnemyPlayAnimation::SetBool(const char* parameter) {
    if (engine::Animator* animator = _Animator.Get()) {
        animator->SetBool(parameter, true);
    }
}

bool EnemyPlayAnimation::IsDead() const {
    const Enemey* e = enemey.Get();
    return e != nullptr && e->enemystate == EnemyState::Death;
}

void EnemyPlayAnimation::Move() {
    if (IsDead()) {
        return; // the dead neither turn nor walk
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    engine::Component* player = gm != nullptr ? gm->PlayerAs<engine::Component>() : nullptr;
    if (player != nullptr) {
        const engine::Vec3 d = player->transform().position() - transform().position();
        const float yaw = engine::QuatToEuler(engine::LookRotation(d)).y;
        // LookRotation gives the yaw towards the player and 180 is taken off for the turned parent
        // node: a player straight along +Z has yaw 0, so the local target is -180.
        engine::Tween::LocalRotateEuler(transform(), engine::Vec3(0.0f, yaw - 180.0f, 0.0f), kTurnSeconds);
    } else {
        engine::Log::Warning(engine::About{"Move on", gameObject().name()},
                             "there is no player to turn towards");
    }
    if (EnemyMove* move = ParentMove("Move")) {
        move->isMove = true;
    }
    SetBool("IsWalk");
}

void EnemyPlayAnimation::Hit() {
    SetBool("IsWalkByHit");
}

void EnemyPlayAnimation::Death() {
    Mgr::EnemyMgr::Instance().RemoveEnemy(enemey.Get());
}

void EnemyPlayAnimation::Prone() {
    if (EnemyMove* move = ParentMove("Prone")) {
        move->isMove = false;
    }
    // An inactive object gets no coroutine, so its walk flag stays cleared.
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(DelayProne());
    }
}

engine::Routine EnemyPlayAnimation::DelayProne() {
    co_await engine::WaitForSeconds(kProneDelay);
    if (Enemey* e = enemey.Get()) {
        e->ChangeEmotion(EnemyEmotionState::Cry);
    }
    SetBool("IsProne");
    // Death is tested again because the enemy may have died during the wait; the animator bool
    // above is set either way.
    if (EnemyMove* move = ParentMove("Prone"); move != nullptr && !IsDead()) {
        move->isMove = true;
    }
}

void EnemyPlayAnimation::SmoothFollow() {
    const engine::Transform t = transform();
    const engine::Transform parent = t.parent();
    if (smoothFollow && parent) {
        const engine::Vec3 targetPosition = parent.TransformPoint(localPosition);
        // The share of the remaining way covered in this step. At speed 20 and 1/60 s it is 0.33,
        // and a frame longer than 0.05 s is clamped to 1, which lands on the target instead of
        // passing it.
        const float k = engine::Clamp01(engine::Time::deltaTime() * smoothFollowSpeed);
        t.SetPosition(lastPosition + (targetPosition - lastPosition) * k);
        const engine::Quat targetRotation = parent.rotation() * localRotation;
        t.SetRotation(engine::Nlerp(lastRotation, targetRotation, k));
    } else {
        t.SetLocalPosition(localPosition);
        t.SetLocalRotation(localRotation);
    }
    // Saved in world space, so when the parent moves on, the next step starts from where the node
    // was and trails behind it.
    lastPosition = t.position();
    lastRotation = t.rotation();
}

} // namespace Vantrok::GameLogic

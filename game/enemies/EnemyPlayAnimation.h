#pragma once
// The enemy's animation side, on its "Animation Controller" node (under "Character Controller"):
// turns the model by the player's heading and switches walk, hit walk and prone on the model's
// animator, runs the delayed prone reaction, reports the death to the enemy manager, and offers a
// smoothing follow of the node's rest pose.
#include "game/core/MsgInterfaces.h"
#include "game/enemies/IEnemy.h"

#include "engine/object/Component.h"
#include "engine/time/Routine.h"

namespace engine {
class Animator;
}

namespace Vantrok::GameLogic {

class Enemey;
class EnemyMove;

class EnemyPlayAnimation : public engine::Component, public IEnemy, public Msg::IMsgReceiver {
    ENGINE_COMPONENT(EnemyPlayAnimation)
public:
    engine::Ref<engine::Animator> _Animator;
    engine::Ref<Enemey> enemey;
    bool smoothFollow = true;
    /// Per second.
    float smoothFollowSpeed = 20.0f;

    void Fields(engine::FieldVisitor& v) override;

    /// Turns the model to the player's heading (0.5 s) and walks; a dead enemy does neither.
    void Move() override;
    /// Its enemy is in state Death.
    bool IsDead() const;
    /// Plays the hit walk.
    void Hit() override;
    /// Hands the enemy to the enemy manager; no animation changes.
    void Death() override;
    void Idle() override {}
    /// Stops; 0.8 s later cries, goes prone and crawls on unless dead by then (only while this
    /// object is active).
    void Prone();
    /// One step of the node towards its rest pose under its parent.
    void SmoothFollow();

protected:
    void Start() override;

private:
    engine::Routine DelayProne();
    /// The EnemyMove on the parent node, or null (reported).
    EnemyMove* ParentMove(const char* caller) const;
    void SetBool(const char* parameter);

    engine::Vec3 lastPosition{0.0f};
    engine::Vec3 localPosition{0.0f};
    engine::Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Vantrok::GameLogic

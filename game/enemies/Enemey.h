#pragma once
// The root component of one enemy. At start-up it turns its joint records into ball bodies; then
// ball removals drive it: a dispersed knee makes it prone, a spine worn down to 40 % makes it fall
// apart and die, and an enemy whose bodies have all dispersed dies. It shows emotions on the face
// of its head ball and can be stopped where it stands.
#include "game/core/Enums.h"
#include "game/enemies/JointInfo.h"

#include "engine/object/Component.h"
#include "engine/physics/Ragdoll.h"

#include <vector>

namespace Vantrok::GameLogic {

class EnemyBallBody;
class EnemyPlayAnimation;

class Enemey : public engine::Component {
    ENGINE_COMPONENT(Enemey)
public:
    std::vector<JointInfo> jointInfos;
    engine::Ref<engine::RagdollController> ragdoll;
    ColorEeum colorEeum = ColorEeum::Red;
    engine::Ref<EnemyPlayAnimation> enemyAnimation;
    /// Index i belongs to jointInfos[i]; empty for a record that could not get a body.
    std::vector<engine::Ref<EnemyBallBody>> generateBallBodies;
    EnemyState enemystate = EnemyState::Normal;
    engine::GameObject headBall;
    EnemyEmotionState enemyEmotionState = EnemyEmotionState::Normal;

    void Fields(engine::FieldVisitor& v) override;

    /// Re-evaluates the enemy after a ball left `generateBallBody`.
    void GetEnemyState(EnemyBallBody& generateBallBody);
    /// Falls apart: every body's balls are released after its joint's delay; the enemy dies.
    void DisperseAllBall();
    /// Shows an emotion on the head ball's face (Cry is final).
    void ChangeEmotion(EnemyEmotionState _enemyEmotionState);
    /// Halts the enemy where it stands and switches off its "Character Controller" collider.
    void StopMove();

protected:
    void Start() override;

private:
    bool IsAllDisperse() const;
};

} // namespace Vantrok::GameLogic

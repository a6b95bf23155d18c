#pragma once
// The life of a ball after it comes off its enemy: it drops loose as a physical ball, after a wait
// flies to the current weapon's "CollectPoint" while it shrinks to 0.2 over 0.5 s, then is
// destroyed and asks the gun ("GenerateGunBall") for a gun ball of its colour.
#include "game/core/Enums.h"
#include "game/core/LevelEpoch.h"
#include "game/core/MsgInterfaces.h"
#include "game/enemies/IBodyBall.h"

#include "engine/object/Component.h"
#include "engine/time/Routine.h"

namespace Vantrok::GameLogic {

class EnemyBallBody;

class BallScript : public engine::Component, public IBodyBall, public Msg::IMsgSender {
    ENGINE_COMPONENT(BallScript)
public:
    static constexpr float kFlightScale = 0.2f;
    static constexpr float kFlightScaleTime = 0.5f;
    /// The flight closes this fraction of the remaining distance per second of physics step.
    static constexpr float kFlightRate = 20.0f;

    ColorEeum colorEeum = ColorEeum::Red;
    engine::Ref<EnemyBallBody> EnemyBody;

    void Fields(engine::FieldVisitor& v) override;

    void JoinBody(EnemyBallBody& body, ColorEeum color) override;
    /// Leaves the body (its dispersal rule runs), drops loose, flies to the gun `timer` s later.
    void ChangeBallState(float timer) override;
    /// The same without leaving the body's list.
    void DisAllBall(float timer);
    /// Begins the flight to world position `gunPos`: the rigid body goes, the solid sphere stays.
    void RmoveBallScript(const engine::Vec3& gunPos);

    bool IsMoving() const { return isMove; }
    const engine::Vec3& GunPos() const { return gunPos; }

protected:
    void FixedUpdate() override;

private:
    void SetLayer();
    engine::Routine Delay(float timer);
    void Arrived();

    engine::Vec3 gunPos{0.0f};
    bool isMove = false;
    /// The level the ball was made in: once another has replaced it, the ball goes without
    /// reaching the gun (it would fill the next level's gun).
    std::uint64_t levelEpoch_ = Mgr::LevelEpoch::Current();
};

} // namespace Vantrok::GameLogic

#pragma once
// What an enemy body asks of each of its balls. The ball's own script (BallScript, with the
// player's code, where a taken ball ends up) stands above this folder: a body adds it by its
// registered name and reaches it through this interface.
#include "game/core/Enums.h"

namespace Vantrok::GameLogic {

class EnemyBallBody;

class IBodyBall {
public:
    /// The registered name of the component that implements this interface.
    static constexpr const char* kTypeName = "BallScript";

    virtual ~IBodyBall() = default;
    /// Makes the ball one of `body`'s, in `color`.
    virtual void JoinBody(EnemyBallBody& body, ColorEeum color) = 0;
    /// Leaves the body (its dispersal rule runs), drops loose, flies to the gun `timer` s later.
    virtual void ChangeBallState(float timer) = 0;
};

} // namespace Vantrok::GameLogic

#pragma once
// The player's view of its current weapon.
#include "game/core/Enums.h"

namespace Vantrok::GameLogic {

class IWeapon {
public:
    virtual ~IWeapon() = default;
    virtual ColorEeum GetCurrentColor() const = 0;
    virtual void SetCurrentColor(ColorEeum color) = 0;
    virtual void OpenFire() = 0;
    virtual void ChangeColor(ColorEeum color) = 0;
    virtual void ClearBall() = 0;
};

} // namespace Vantrok::GameLogic

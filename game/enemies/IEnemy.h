#pragma once
// The enemy animation operations, in slot order.
namespace Vantrok::GameLogic {

class IEnemy {
public:
    virtual ~IEnemy() = default;
    virtual void Move() = 0;
    virtual void Hit() = 0;
    virtual void Death() = 0;
    virtual void Idle() = 0;
};

} // namespace Vantrok::GameLogic

#pragma once
// The player: the one point through which the game reaches the rig. It holds the current weapon,
// fires it, turns the rig towards the targeted enemy, moves the rig to the next stage, resets the
// aim, clears the gun balls, shows an effect while the pointer is held, loses the level when an
// enemy reaches its trigger, and sets up the revolving gun's colours.
#include "game/core/Enums.h"
#include "game/core/MsgDispatcher.h"
#include "game/enemies/ITurnsToEnemy.h"
#include "game/player/GunFraming.h"
#include "game/player/IWeapon.h"

#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class Enemey;
class Weapon;

class Player : public engine::Component, public ITurnsToEnemy, public Msg::IMsgReceiver {
    ENGINE_COMPONENT(Player)
public:
    engine::Transform MainCamera;
    /// Length of the barrel turn in seconds (not a speed).
    float weaponRotateSpeed = 0.2f;
    float cameraRotateSpeed = 3.0f;
    engine::GameObject effect;

    void Fields(engine::FieldVisitor& v) override;

    void SetWeapon(IWeapon* w);
    /// The current weapon as a T, or null (also when it is not a T).
    template <class T>
    T* GetWeapon() const {
        return dynamic_cast<T*>(weapon.Get());
    }
    IWeapon* CurrentWeapon() const { return weapon.Get(); }

    void OpenFire();
    /// Turns the rig back and moves it to `pos` (1 s delay, 2 s move); then the next stage starts.
    void MoveNextPostion(const engine::Vec3& pos);
    /// Turns the rig and the aim towards the enemy.
    void RotateToEnemey(Enemey* enemey) override;
    void DisableTouchAim();
    void ClearBall();

    /// Puts the gun into a colour at once, without turning.
    void StartWeapon(ColorEeum weaponColor);
    /// Switches to a colour with a turn of the barrels.
    void SetWeaponColor(ColorEeum weaponColor);

protected:
    void OnEnable() override;
    void Update() override;
    /// After the aim has turned the player node: keeps the drawn gun on screen.
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void ChangeWeapon(ColorEeum weaponColor);
    engine::Transform Gun(const char* caller) const;
    /// Switches every barrel off and shows the one of colour c; null when there is none.
    engine::Transform ShowOnlyBarrel(ColorEeum c, const char* caller) const;
    Weapon* WeaponOf(engine::Transform barrel) const;

    engine::Ref<IWeapon> weapon;
    GunMeshFraming gunFraming_;
};

} // namespace Vantrok::GameLogic

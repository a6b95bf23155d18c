#pragma once
// One barrel of the revolving gun. It fires (a box cast from "Center" along the line of sight
// through the pointer takes the balls of its colour in reported order and stops at the first hit
// that is not one), shows its colour on the barrel mesh "qiang.004", and keeps the gun balls: the
// enabled weapon answers "GenerateGunBall" with a ball of that colour under "CollectBallPoint",
// at most 80.
#include "game/core/Enums.h"
#include "game/core/MsgCallback.h"
#include "game/core/MsgInterfaces.h"
#include "game/player/IWeapon.h"

#include "engine/object/Component.h"

#include <vector>

namespace engine {
struct RaycastHit;
}

namespace Vantrok::GameLogic {

class Player;

class Weapon : public engine::Component, public IWeapon, public Msg::IMsgReceiver, public Msg::IMsgSender {
    ENGINE_COMPONENT(Weapon)
public:
    static constexpr size_t kMaxGunBalls = 80;
    static constexpr const char* kGunBallPath = "Prefabs/Ball/GunBall";
    /// The box cast's half extent is the node's local scale divided by this.
    static constexpr float kBoxScaleDivisor = 300.0f;
    /// Seconds a taken ball drops loose before it flies to the gun.
    static constexpr float kTakenBallWait = 0.2f;

    engine::Transform CollectPoint;
    ColorEeum CurrentColor = ColorEeum::Red;
    /// Layers the box cast sees.
    int layerMask = 0;
    /// Maximum length of the box cast, metres.
    float distance = 100.0f;

    void Fields(engine::FieldVisitor& v) override;

    ColorEeum GetCurrentColor() const override { return CurrentColor; }
    void SetCurrentColor(ColorEeum color) override { CurrentColor = color; }
    void OpenFire() override;
    void ChangeColor(ColorEeum color) override;
    void ClearBall() override;

    /// Gun balls made since the last ClearBall, in creation order.
    const std::vector<engine::GameObject>& GunBalls() const { return gunBalls; }
    /// The "Center" node found on the first active frame.
    engine::Transform CenterNode() const { return Center; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void GenerateGunBall(Msg::MsgParams& args);
    Msg::MsgCallback GunBallHandler() { return Msg::MsgCallback(this, &Weapon::GenerateGunBall); }
    /// The "CollectBallPoint" node below this weapon, or a null handle (reported).
    engine::Transform CollectBallPoint(const char* caller) const;
    /// The shot's mark for the eye (the player's ShotMarks, when it has one).
    void ShowShotMark(Player& player, const engine::Vec3& start, const engine::Vec3& direction,
                      const std::vector<engine::RaycastHit>& hits) const;

    engine::Transform Center;
    engine::Transform Front;
    std::vector<engine::GameObject> gunBalls;
};

} // namespace Vantrok::GameLogic

#pragma once
// The names of the messages on the bus.
namespace Msg {

class MsgRegisterName {
public:
    static constexpr const char* GameStart = "GameStart";
    static constexpr const char* ChangedAnimation = "ChangedAnimation";
    /// Sent by a taken ball when its flight to the gun ends; one value: the ball's ColorEeum.
    static constexpr const char* GenerateGunBall = "GenerateGunBall";
};

} // namespace Msg

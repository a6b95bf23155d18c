#pragma once
// A small player rig built in code, laid out as the game's scene lays it out: the camera rig with
// its camera and "CenterPoint", the player node (Player, TouchAim) two levels below, and "Gun" with
// four barrels in colour order, each a Weapon with "qiang.004", "Center", "Front", "CollectPoint"
// and "CollectBallPoint". Also a GameMgr with a colour table.
#include "engine/object/GameObject.h"

namespace Vantrok::GameLogic {
class Player;
}

namespace testing_support {

struct GameRig {
    engine::GameObject gameMgr;
    engine::GameObject cameraRig;
    engine::GameObject player;
    engine::Transform gun;
    Vantrok::GameLogic::Player* Player() const;
};

/// Builds the rig in the current World (active at once), with two scenes loaded so that the
/// GameMgr does not load the game's scene 1.
GameRig BuildGameRig();

} // namespace testing_support

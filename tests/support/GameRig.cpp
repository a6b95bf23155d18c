/*
 * Builds the object tree that player code looks through, in the current World, which must already
 * exist. The game manager and the player are each built while inactive and switched on once
 * complete, so their components start with their data and children in place. The caller gets
 * handles to the main nodes, and the player component is looked up from its node on demand.
 */
#include "tests/support/GameRig.h"

#include "game/core/GameMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

#include "engine/input/TouchAim.h"
#include "engine/object/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace testing_support {

using engine::GameObject;
using engine::Vec3;

Vantrok::GameLogic::Player* GameRig::Player() const {
    return player.GetComponent<Vantrok::GameLogic::Player>();
}

GameRig BuildGameRig() {
    engine::World& w = engine::World::Current();
    GameRig rig;
    // Two scenes, so that the GameMgr asks for no second scene of its own.
    if (w.sceneCount() < 2) {
        w.CreateScene("Test");
        w.CreateScene("Test2");
    }
    rig.gameMgr = w.CreateObject("GameMgr");
    rig.gameMgr.SetActive(false);
    auto* gm = rig.gameMgr.AddComponent<Mgr::GameMgr>();
    // Same order as the barrel names below: red, blue, green, pink.
    gm->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0.5f, 0.8f, 1}};
    rig.gameMgr.SetActive(true);

    rig.cameraRig = w.CreateObject("CameraRig");
    rig.cameraRig.transform().SetPosition(Vec3(0, 1, -10));
    rig.cameraRig.AddComponent<engine::Camera>();
    GameObject center = w.CreateObject("CenterPoint", rig.cameraRig.transform());
    // The rig stands at z = -10 without rotation, so 10 ahead of it puts this point at (0, 1, 0)
    // in the world.
    center.transform().SetLocalPosition(Vec3(0, 0, 10));
    GameObject body = w.CreateObject("Body", rig.cameraRig.transform());
    rig.player = w.CreateObject("Player", body.transform());
    rig.player.SetActive(false);
    rig.player.AddComponent<engine::TouchAim>();
    rig.player.AddComponent<Vantrok::GameLogic::Player>();
    GameObject gun = w.CreateObject("Gun", rig.player.transform());
    rig.gun = gun.transform();
    const char* names[4] = {"RedGun", "BlueGun", "GreenGun", "PinkGun"};
    for (const char* n : names) {
        GameObject barrel = w.CreateObject(n, rig.gun);
        barrel.transform().SetLocalScale(Vec3(30.0f));
        auto* weapon = barrel.AddComponent<Vantrok::GameLogic::Weapon>();
        // Bit 8 alone is set, so the mask names layer 8 and no other.
        weapon->layerMask = 1 << 8;
        weapon->distance = 60.0f;
        GameObject mesh = w.CreateObject("qiang.004", barrel.transform());
        mesh.AddComponent<engine::MeshRenderer>();
        for (const char* k : {"Center", "Front", "CollectPoint", "CollectBallPoint"}) {
            w.CreateObject(k, barrel.transform());
        }
    }
    // Comes after the barrel loop, so the player first becomes active with all four guns below it.
    rig.player.SetActive(true);
    return rig;
}

} // namespace testing_support

// The browser page's test hook: where a tap would take balls now. Module._prismgun_find_target()
// looks, as a player would, for a ball of the gun's colour that is the first thing on the shot's
// line, and leaves its screen point (drawable pixels from the bottom left) and the screen's size
// in Module.prismgunTarget ([x, y, width, height]). 1 when it found one, else 0.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/BallScript.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

namespace GameLogic = Vantrok::GameLogic;

extern "C" EMSCRIPTEN_KEEPALIVE int prismgun_find_target() {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    GameLogic::Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    if (player == nullptr || !Mgr::EnemyMgr::HasInstance())
        return 0;
    GameLogic::Weapon* weapon = player->GetWeapon<GameLogic::Weapon>();
    engine::Camera* camera =
        player->MainCamera ? player->MainCamera.gameObject().GetComponent<engine::Camera>() : nullptr;
    if (weapon == nullptr || camera == nullptr || !weapon->CenterNode())
        return 0;
    const engine::Vec2 screen = engine::Input::screenSize();
    const engine::Vec3 start = weapon->CenterNode().position();
    const engine::Vec3 half = weapon->transform().localScale() / GameLogic::Weapon::kBoxScaleDivisor;
    const engine::Quat orientation = engine::EulerToQuat(engine::Vec3(0.0f, 30.0f, 0.0f));
    for (const engine::Ref<GameLogic::Enemey>& ref : Mgr::EnemyMgr::Instance().enemies) {
        GameLogic::Enemey* enemy = ref.Get();
        if (enemy == nullptr || enemy->enemystate == EnemyState::Death)
            continue;
        for (const engine::Ref<GameLogic::EnemyBallBody>& bodyRef : enemy->generateBallBodies) {
            GameLogic::EnemyBallBody* body = bodyRef.Get();
            if (body == nullptr || body->disperseState == EnemyDisperseState::Disperse)
                continue;
            for (engine::GameObject ball : body->listBallSript) {
                if (!ball)
                    continue;
                const engine::Vec3 sp = camera->WorldToScreenPoint(ball.transform().position());
                // Well inside the screen, so a tap there is surely on the canvas.
                if (sp.z <= 0.0f || sp.x < 8.0f || sp.y < 8.0f || sp.x >= screen.x - 8.0f ||
                    sp.y >= screen.y - 8.0f)
                    continue;
                const engine::Ray ray = camera->ScreenPointToRay(engine::Vec2(sp.x, sp.y));
                const std::vector<engine::RaycastHit> hits =
                    engine::Physics::BoxCastAll(start, half, orientation, ray.direction, weapon->distance,
                                                static_cast<uint32_t>(weapon->layerMask));
                if (hits.empty())
                    continue;
                const GameLogic::BallScript* first =
                    hits.front().gameObject.GetComponent<GameLogic::BallScript>();
                if (first == nullptr || first->colorEeum != weapon->GetCurrentColor())
                    continue;
                EM_ASM({ Module.prismgunTarget = ([ $0, $1, $2, $3 ]); }, sp.x, sp.y, screen.x, screen.y);
                return 1;
            }
        }
    }
    return 0;
}
#endif

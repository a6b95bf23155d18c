#include "game/levels/LevelBase.h"

#include "game/core/Enums.h"
#include "game/core/GameMgr.h"
#include "game/core/TransformHelper.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelStart.h"
#include "game/player/Player.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"

namespace Vantrok::GameLogic::Level {

ENGINE_REGISTER_COMPONENT(LevelBase);
ENGINE_REGISTER_COMPONENT(Level1);
ENGINE_REGISTER_COMPONENT(Level2);
ENGINE_REGISTER_COMPONENT(Level3);
ENGINE_REGISTER_COMPONENT(Level4);

void LevelBase::Update() {
    if (!started && nextWaiting < waitingBodies.size()) {
        Mgr::LevelStart::MakeSome(*this);
    }
}

void LevelBase::OnStartLevel(const std::string& gunColor) {
    // Every ball is there before the first stage starts, however soon the player tapped.
    started = true;
    Mgr::LevelStart::MakeAll(*this);
    // The stages start before the weapon colour is set.
    Mgr::LevelStageMgr::Instance().SetCurrentLevelStage(*this);
    const std::optional<ColorEeum> color = ParseColorEeum(gunColor);
    if (!color) {
        // Reported when the configuration was read: the stages run, the weapon keeps its colour.
        return;
    }
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    if (player == nullptr) {
        engine::Log::Warning("OnStartLevel: there is no player to arm");
        return;
    }
    player->SetWeaponColor(*color);
}

void LevelBase::OnFinishedLevel() {
    engine::Transform effect =
        Helper::TransformHelper::FindDeepTransform<engine::Transform>(transform(), "WinEffect");
    if (!effect) {
        engine::Log::Warning("{} has no node \"WinEffect\" to show",
                             engine::About{"Level", gameObject().name()});
        return;
    }
    effect.gameObject().SetActive(true);
}

} // namespace Vantrok::GameLogic::Level

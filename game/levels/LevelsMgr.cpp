#include "game/levels/LevelsMgr.h"
#include "game/core/LevelPlay.h"

#include "game/core/GameMgr.h"
#include "game/core/LevelConfigReader.h"
#include "game/core/LevelEpoch.h"
#include "game/core/ResourceMgr.h"
#include "game/core/UpCalls.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelBase.h"
#include "game/player/Player.h"

#include "engine/object/World.h"
#include "engine/render/Particles.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"

#include <algorithm>

namespace Mgr {

using Vantrok::GameLogic::Enemey;
using Vantrok::GameLogic::Player;
using Vantrok::GameLogic::Level::LevelBase;

namespace {
constexpr const char* kConfig = "Config/LevelsConfig";

Player* ThePlayer(const char* caller) {
    GameMgr* gm = GameMgr::Instance().Get();
    Player* p = gm != nullptr ? gm->player.Get() : nullptr;
    if (p == nullptr) {
        engine::Log::Warning("{}: there is no player in the scene", caller);
    }
    return p;
}

void ResetRig(Player& player, bool resetRotation) {
    player.ClearBall();
    if (resetRotation) {
        EnemyMgr::Instance().ClearEenemy();
    }
    PanelCalls::Close(PanelType::PanelChangeWeaponColor);
    if (player.MainCamera) {
        // A turn or a move of the rig made for the level left behind stops where it is.
        engine::Tweens::KillOn(player.MainCamera);
        player.MainCamera.SetPosition(engine::Vec3(0.0f, 1.0f, -10.0f));
        if (resetRotation) {
            player.MainCamera.SetRotation(engine::IdentityQuat());
        }
    }
    player.DisableTouchAim();
}
} // namespace

LevelsMgr::LevelsMgr() {
    // The reader reports every problem of the file (one line each) as it reads it; the screen
    // names only the one that leaves no level to show.
    const Model::LevelsConfigReport report =
        Model::ReadLevelModel(ResourceMgr::Instance().ReadConfigFile("LevelsConfig"), levelModel);
    startProblem_ = report.startProblem;
    totalColor.clear();
    InitLevels();
}

void LevelsMgr::InitLevels() {
    levelsGo.clear();
    LevelsParentGo = engine::GameObject::Find("Levels");
    if (!LevelsParentGo) {
        engine::Log::Warning("The scene has no active object named \"Levels\"; no level can be shown");
    }
    for (size_t i = 0; i < levelModel.Levels.size(); ++i) {
        const Model::Level& level = levelModel.Levels[i];
        // Straight from the stored resources: no cache, no warning (a missing one is reported when chosen).
        engine::GameObject tmpl;
        if (!level.LevelName.empty()) {
            tmpl = engine::Resources::LoadTemplate("Prefabs/Levels/" + level.LevelName);
        }
        levelsGo.push_back(tmpl);
    }
}

void LevelsMgr::ReportStartProblem(const std::string& problem) {
    // Configuration problems were logged when the file was read; this one is new.
    engine::Log::Warning(problem);
    startProblem_ = problem;
}

void LevelsMgr::StartLevel() {
    const std::optional<int> index = Model::ParseLevelIndex(levelModel.StartLevel, levelsGo.size());
    if (!index) {
        // Reported when the configuration was read; the game stays up with nothing under "Levels".
        if (startProblem_.empty()) {
            startProblem_ = fmt::format("{}: \"StartLevel\" names no level", kConfig);
        }
        return;
    }
    currentLevelIndex = *index;
    CloneLevel();
}

void LevelsMgr::CloneLevel() {
    if (!LevelsParentGo) {
        ReportStartProblem("The scene has no object named \"Levels\"; no level can be shown");
        return;
    }
    const engine::Transform parent = LevelsParentGo.transform();
    for (engine::Transform child : parent.children()) {
        engine::Destroy(child.gameObject());
    }
    // The new level starts on a clear sky: what the last one threw up (the win's confetti) goes
    // with it. Particles are drawn only; nothing in the game reads them.
    if (engine::ParticleSystem* particles = engine::ParticleSystem::Current()) {
        particles->Clear();
    }
    // From here on, what was scheduled for the level left behind does nothing.
    LevelEpoch::Next();
    currentLevelGo = {};
    if (currentLevelIndex < 0 || currentLevelIndex >= static_cast<int>(levelsGo.size())) {
        ReportStartProblem(fmt::format("{}: level {} does not exist", kConfig, currentLevelIndex));
        return;
    }
    SkipUnshowableLevels();
    const engine::GameObject tmpl = levelsGo[static_cast<size_t>(currentLevelIndex)];
    if (!tmpl) {
        // The configuration's reader reported the missing template when it read the file; the
        // screen says so too.
        const Model::Level& level = levelModel.Levels[static_cast<size_t>(currentLevelIndex)];
        startProblem_ = fmt::format("{}: Levels[{}] \"{}\" has no template at \"Prefabs/Levels/{}\"", kConfig,
                                    currentLevelIndex, level.LevelName, level.LevelName);
        return;
    }
    startProblem_.clear();
    currentLevelGo = engine::Instantiate(tmpl, &parent);
}

void LevelsMgr::SkipUnshowableLevels() {
    // A level without a template cannot be shown: the next one that can is played (in play order,
    // round to the first), so one broken entry does not end the game. With none, nothing moves and
    // the screen says why.
    const size_t count = levelsGo.size();
    const auto first = static_cast<size_t>(currentLevelIndex);
    size_t next = first;
    while (!levelsGo[next]) {
        next = (next + 1) % count;
        if (next == first) {
            return;
        }
    }
    for (size_t i = first; i != next; i = (i + 1) % count) {
        engine::Log::Warning("{}: Levels[{}] \"{}\" cannot be shown; skipped, Levels[{}] is played", kConfig,
                             i, levelModel.Levels[i].LevelName, next);
    }
    currentLevelIndex = static_cast<int>(next);
}

void LevelsMgr::RestartLevel() {
    if (Player* player = ThePlayer("RestartLevel")) {
        ResetRig(*player, true);
    } else {
        EnemyMgr::Instance().ClearEenemy();
    }
    CloneLevel();
}

void LevelsMgr::StartNextLevel() {
    if (Player* player = ThePlayer("StartNextLevel")) {
        ResetRig(*player, false);
    }
    currentLevelIndex += 1;
    if (currentLevelIndex >= static_cast<int>(levelsGo.size())) {
        currentLevelIndex = 0;
    }
    CloneLevel();
}

void LevelsMgr::OnStart() {
    LevelBase* level = GetLevel();
    if (level == nullptr) {
        engine::Log::Warning("OnStart: there is no level in play to start");
        return;
    }
    if (currentLevelIndex < 0 || currentLevelIndex >= static_cast<int>(levelModel.Levels.size())) {
        return;
    }
    const Model::Level& config = levelModel.Levels[static_cast<size_t>(currentLevelIndex)];
    LevelPlay::Instance().Start(currentLevelIndex + 1, config.LevelName, config.GunColor);
    level->OnStartLevel(config.GunColor);
}

LevelBase* LevelsMgr::GetLevel() {
    return currentLevelGo ? currentLevelGo.GetComponent<LevelBase>() : nullptr;
}

int LevelsMgr::GetColorTotal() {
    totalColor.clear();
    if (currentLevelGo) {
        for (engine::Transform stage : currentLevelGo.transform().children()) {
            for (engine::Transform e : stage.children()) {
                if (Enemey* enemy = e.gameObject().GetComponent<Enemey>()) {
                    const std::string name(ColorName(enemy->colorEeum));
                    if (std::find(totalColor.begin(), totalColor.end(), name) == totalColor.end()) {
                        totalColor.push_back(name);
                    }
                }
            }
        }
    }
    return static_cast<int>(totalColor.size());
}

} // namespace Mgr

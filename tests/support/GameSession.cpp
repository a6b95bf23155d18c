/*
 * Runs the booted game inside a test: it points the resources at an assets folder, steps the World
 * in frames of 1/60 s, feeds input and kills enemies on request. A second type copies the assets
 * so that a test can change them.
 */
#include "tests/support/GameSession.h"

#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/player/Player.h"
#include "tests/support/FreshSingletons.h"

#include "engine/headless/Runner.h"
#include "engine/input/Input.h"
#include "engine/resources/Resources.h"
#include "tests/support/TempAssets.h"

#include <fstream>
#include <regex>

namespace testing_support {

GameSession::GameSession(const std::filesystem::path& assets) {
    previousRoot_ = engine::Resources::Root();
    engine::Resources::SetRoot(assets.empty() ? RepoAssets() : assets);
    // The root is set and old state emptied before Boot, which would otherwise start on the
    // previous assets and managers.
    ResetSingletons(true);
    booted_ = engine::Boot(world_);
}

GameSession::~GameSession() {
    ResetSingletons();
    engine::Resources::SetRoot(previousRoot_);
}

void GameSession::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        world_.Frame(1.0f / 60.0f);
    }
}

// Counts game time, not real time. The condition is tested before each frame and once more after
// the last, so with 0 seconds it is still checked once and no frame runs.
bool GameSession::RunUntil(const std::function<bool()>& done, double seconds) {
    const double end = world_.time() + seconds;
    while (world_.time() < end) {
        if (done()) {
            return true;
        }
        world_.Frame(1.0f / 60.0f);
    }
    return done();
}

void GameSession::Tap(engine::Vec2 screen) {
    engine::Input::Feed({engine::InputEvent::Kind::PointerMove, screen, {}});
    engine::Input::Feed({engine::InputEvent::Kind::PointerDown, screen, {}});
    // A frame runs between press and release, so the game sees the pointer held; Key sends both
    // within one frame.
    world_.Frame(1.0f / 60.0f);
    engine::Input::Feed({engine::InputEvent::Kind::PointerUp, screen, {}});
    world_.Frame(1.0f / 60.0f);
}

void GameSession::Key(const std::string& key) {
    engine::Input::Feed({engine::InputEvent::Kind::KeyDown, {}, key});
    engine::Input::Feed({engine::InputEvent::Kind::KeyUp, {}, key});
    world_.Frame(1.0f / 60.0f);
}

Vantrok::GameLogic::Player* GameSession::Player() const {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    return gm != nullptr ? gm->player.Get() : nullptr;
}

void GameSession::KillRegisteredEnemies() {
    // Takes a copy, so the loop holds even if a kill changes the manager's own list.
    const auto enemies = Mgr::EnemyMgr::Instance().enemies;
    for (const auto& ref : enemies) {
        if (Vantrok::GameLogic::Enemey* e = ref.Get(); e != nullptr && e->enemystate != EnemyState::Death) {
            e->DisperseAllBall();
        }
    }
}

AssetCopy::AssetCopy() : dir_("prismgun-assets") {
    std::filesystem::copy(RepoAssets(), root(), std::filesystem::copy_options::recursive);
}

AssetCopy::~AssetCopy() = default;

void AssetCopy::Write(const std::string& relative, const std::string& text) const {
    // Replaces the whole file; its folder must already exist, as the stream does not create one.
    std::ofstream(root() / relative, std::ios::binary | std::ios::trunc) << text;
}

bool AssetCopy::StartAt(int index) const {
    const std::filesystem::path config = root() / "Config/LevelsConfig.json";
    const std::string text = ReadAll(config);
    // Matches only a start level of "0", so after StartAt(3) a further call on the same copy finds
    // nothing and returns false.
    const std::regex first("\"StartLevel\"\\s*:\\s*\"0\"");
    if (!std::regex_search(text, first))
        return false;
    Write("Config/LevelsConfig.json",
          std::regex_replace(text, first, "\"StartLevel\": \"" + std::to_string(index) + "\"",
                             std::regex_constants::format_first_only));
    return true;
}

} // namespace testing_support

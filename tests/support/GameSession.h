#pragma once
// The whole game, headless, on the repository's assets (or a copy of them): a fresh World with
// the process-wide managers emptied, booted from scene 0, driven by frames, taps and keys through
// the same input path as the window.
#include "engine/math/Math.h"
#include "engine/object/World.h"
#include "tests/support/TempAssets.h"

#include <filesystem>
#include <functional>
#include <string>

namespace Vantrok::GameLogic {
class Player;
class Enemey;
} // namespace Vantrok::GameLogic

namespace testing_support {

class GameSession {
public:
    /// Boots the game on `assets` (default: the repository's).
    explicit GameSession(const std::filesystem::path& assets = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool booted() const { return booted_; }
    void Frames(int n);
    /// Runs frames until `done` holds or `seconds` of game time have passed; true when it held.
    bool RunUntil(const std::function<bool()>& done, double seconds);
    /// A tap (press, then release a frame later) at a screen point, through the input path.
    void Tap(engine::Vec2 screen);
    void Key(const std::string& key);
    engine::Vec2 ScreenCentre() const { return engine::Vec2(640.0f, 360.0f); }

    Vantrok::GameLogic::Player* Player() const;
    double time() const { return world_.time(); }
    engine::World& world() { return world_; }

    /// Kills every registered enemy of the stage in play, one after the other, by calls.
    void KillRegisteredEnemies();

private:
    engine::World world_;
    std::filesystem::path previousRoot_;
    bool booted_ = false;
};

/// A copy of the repository's assets in a temporary folder, to change for one test.
class AssetCopy {
public:
    AssetCopy();
    ~AssetCopy();
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;
    const std::filesystem::path& root() const { return dir_.root(); }
    void Write(const std::string& relative, const std::string& text) const;
    /// Makes the copied configuration start at level `index` (0-based) instead of the first;
    /// false when the shipped configuration does not start at the first level.
    bool StartAt(int index) const;

private:
    TempDir dir_;
};

} // namespace testing_support

#pragma once
// A built-in player for demos, soak runs and tests: it plays through the real input path. It taps
// the main panel, picks the gun colour that matches the balls in its line of sight (with the keys
// 1 to 4, as a player would), aims through the balls of the current target and taps at a human
// pace (at most 6 taps a second), and presses the win and lose panels' buttons. It counts every
// level it finishes: result, game seconds, shots and balls taken.
#include "game/core/MsgInterfaces.h"

#include "engine/math/Math.h"
#include "engine/object/Component.h"

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Vantrok::GameLogic {

class Enemey;

struct LevelResult {
    int level = 0; // the level's index in the configuration
    bool won = false;
    double seconds = 0; // game seconds from the start tap to the end panel
    int shots = 0;
    int ballsTaken = 0; // balls that reached the gun
    int shotsAhead = 0; // shots at the enemies of the next stage, while the rig walks there
    std::string Line() const;
};

class AutoPlayer : public engine::Component, public Msg::IMsgReceiver {
    ENGINE_COMPONENT(AutoPlayer)
public:
    /// Shortest time between two taps, in seconds (6 taps a second at most).
    float tapInterval = 1.0f / 6.0f;
    /// How long a win or lose panel stays on screen before the player presses its button.
    static constexpr double kPanelLook = 1.5;
    /// How long a tap holds the pointer down, in seconds (less than tapInterval).
    static constexpr double kTapHold = 0.1;
    /// Called for every finished level.
    std::function<void(const LevelResult&)> onLevel;
    /// Plays like a person, differently per seed: each action waits a reaction time of up to
    /// `reactionSpread` seconds more, and each tap lands up to `aimSpread` pixels off the ball it
    /// aims at; and on some walks to the next stage (half of them) it already shoots at that
    /// stage's enemies. Without a seed the player is the same every run.
    void SetSeed(std::uint32_t seed) { rng_.emplace(seed); }
    float reactionSpread = 0.3f;
    float aimSpread = 12.0f;
    const std::vector<LevelResult>& results() const { return results_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void OnGunBall(std::vector<std::any>& args);
    void Tap(const engine::Vec2& screen);
    void Key(const char* key);
    void Play();
    bool AimAt(Enemey& target);
    void Finish(bool won);

    double nextActionAt_ = 0.0;
    bool playing_ = false;
    bool finished_ = false;
    LevelResult current_;
    double levelStart_ = 0.0;
    std::vector<LevelResult> results_;
    size_t aimCursor_ = 0;
    double releaseAt_ = -1.0; // when the pointer of the last tap goes up; -1 when it is up
    engine::Vec2 releasePoint_{0.0f};
    double panelSince_ = -1.0; // when the win or lose panel in view came up; -1 for none
    std::optional<std::mt19937> rng_;
    /// The walk decided on (the stage index it leads to; -1 none) and whether it shoots on it.
    int walkStage_ = -1;
    bool shootOnWalk_ = false;
    Enemey* EnemyAhead(const engine::Vec3& from);
    /// A number in [0, 1) from the seeded source (0 without one).
    float Draw();
};

} // namespace Vantrok::GameLogic

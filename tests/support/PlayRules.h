#pragma once
// The rules every player relies on, held against the game's own events as they come: each level
// ends (won or lost) within 150 s of its start; its stages start in order, each once; it is never
// lost once every enemy in it is dead and never won while one is alive; and none of its events
// (stages, shots, deaths, dispersals) comes after its level_end.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class PlayRules {
public:
    static constexpr double kLevelLimit = 150.0;

    /// Listens to the game's events until destroyed.
    PlayRules();
    ~PlayRules();
    PlayRules(const PlayRules&) = delete;
    PlayRules& operator=(const PlayRules&) = delete;

    /// Checks what is still open at the end of a session (a level in play for too long).
    void Finish();

    /// Every broken rule, one line each with the game time.
    const std::vector<std::string>& broken() const { return broken_; }
    int levelsWon() const { return won_; }
    int levelsLost() const { return lost_; }
    /// The stage starts of the level in play (or of the last one), in order.
    const std::vector<int>& stageStarts() const { return stages_; }
    /// Every event seen, as {"t", "name", "data"}.
    const std::vector<nlohmann::json>& events() const { return events_; }

private:
    void On(std::string_view name, const nlohmann::json& data);
    void Break(const std::string& what);

    int token_ = -1;
    bool inLevel_ = false;
    double levelStart_ = 0.0;
    int level_ = 0;
    std::vector<int> stages_;
    int won_ = 0, lost_ = 0;
    std::vector<std::string> broken_;
    std::vector<nlohmann::json> events_;
};

/// Counts of the enemies of the level clone in play: all of them, and those not dead.
struct LevelEnemies {
    int all = 0;
    int alive = 0;
};
LevelEnemies CountLevelEnemies();

} // namespace testing_support

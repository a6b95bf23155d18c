/*
 * Turns the game's event stream into a list of broken rules. The listener hands each event to one
 * handler: a level_start opens a level and empties the stage list, a level_end closes it and
 * compares the result with the enemies standing in the scene at that moment, and the events
 * between are checked against that state. Finish covers a level that has sent no level_end, so it
 * belongs after the last frame of a session.
 */
#include "tests/support/PlayRules.h"

#include "game/enemies/Enemey.h"
#include "game/levels/LevelsMgr.h"

#include "engine/services/Events.h"
#include "engine/time/Time.h"

#include <spdlog/fmt/fmt.h>

namespace testing_support {

namespace {
// Events that belong to a level in play.
bool OfALevel(std::string_view name) {
    return name == "stage_start" || name == "shot" || name == "enemy_dead" || name == "enemy_state" ||
           name == "disperse";
}
} // namespace

// Looks exactly two steps below the level object, at the children of its children; an enemy nested
// deeper is not counted. Without a level both counts are zero.
LevelEnemies CountLevelEnemies() {
    LevelEnemies n;
    if (!Mgr::LevelsMgr::HasInstance()) {
        return n;
    }
    const engine::GameObject level = Mgr::LevelsMgr::Instance().currentLevelGo;
    if (!level) {
        return n;
    }
    for (engine::Transform stage : level.transform().children()) {
        for (engine::Transform child : stage.children()) {
            if (const auto* e = child.gameObject().GetComponent<Vantrok::GameLogic::Enemey>()) {
                ++n.all;
                n.alive += e->enemystate != EnemyState::Death ? 1 : 0;
            }
        }
    }
    return n;
}

PlayRules::PlayRules() {
    token_ = engine::Events::AddListener(
        [this](std::string_view name, const nlohmann::json& data) { On(name, data); });
}

PlayRules::~PlayRules() {
    engine::Events::RemoveListener(token_);
}

void PlayRules::Break(const std::string& what) {
    broken_.push_back(fmt::format("t={:.2f} level {}: {}", engine::Time::timeAsDouble(), level_, what));
}

void PlayRules::On(std::string_view name, const nlohmann::json& data) {
    const double t = engine::Time::timeAsDouble();
    if (name != "sound") {
        events_.push_back({{"t", t}, {"name", name}, {"data", data}});
    }
    if (name == "level_start") {
        // Reported before level_ changes, so the message names the level left open. The new level
        // is then tracked as usual.
        if (inLevel_) {
            Break("a level starts while this one has not ended");
        }
        inLevel_ = true;
        levelStart_ = t;
        level_ = data.value("level", 0);
        stages_.clear();
        return;
    }
    if (name == "level_end") {
        // Returns before the tallies, so levelsWon and levelsLost count only levels whose start
        // was seen.
        if (!inLevel_) {
            Break("a level_end without a level in play");
            return;
        }
        inLevel_ = false;
        if (t - levelStart_ > kLevelLimit) {
            Break(fmt::format("ended {:.1f} s after its start", t - levelStart_));
        }
        const LevelEnemies enemies = CountLevelEnemies();
        if (data.value("result", "") == "won") {
            ++won_;
            if (enemies.alive > 0) {
                Break(fmt::format("won while {} of its {} enemies are alive", enemies.alive, enemies.all));
            }
            if (stages_ != std::vector<int>{1, 2, 3}) {
                Break("won without its three stages");
            }
        } else {
            ++lost_;
            // With no enemies found, alive is 0 as well, so the first test keeps an empty level
            // from passing as one with all enemies dead.
            if (enemies.all > 0 && enemies.alive == 0) {
                Break("lost with every enemy dead");
            }
        }
        return;
    }
    if (!OfALevel(name)) {
        return;
    }
    if (!inLevel_) {
        Break(fmt::format("event {} {} after the level's end", name, data.dump()));
        return;
    }
    if (name == "stage_start") {
        const int stage = data.value("stage", 0);
        // After stages 1 and 2 the list has two entries, so only 3 fits. A wrong stage is still
        // appended, which makes a later win fail the comparison with 1, 2, 3 too.
        if (stage != static_cast<int>(stages_.size()) + 1) {
            Break(fmt::format("stage {} starts after stages {}", stage, nlohmann::json(stages_).dump()));
        }
        stages_.push_back(stage);
    }
}

void PlayRules::Finish() {
    if (inLevel_ && engine::Time::timeAsDouble() - levelStart_ > kLevelLimit) {
        Break(fmt::format("still in play {:.1f} s after its start",
                          engine::Time::timeAsDouble() - levelStart_));
    }
}

} // namespace testing_support

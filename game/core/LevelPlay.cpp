/*
 * Tallies one level at a time between Start and End and emits an event at each. inPlay_ gates the
 * work: counts outside a started level are dropped, and a second End does nothing. Wins also
 * update bests_, which Start leaves alone, so records last across levels and restarts.
 */
#include "game/core/LevelPlay.h"

#include "engine/services/Events.h"
#include "engine/time/Time.h"

#include <algorithm>

namespace Mgr {

void LevelPlay::Start(int level, const std::string& name, const std::string& colour) {
    inPlay_ = true;
    level_ = level;
    startTime_ = engine::Time::timeAsDouble();
    shots_ = 0;
    taken_ = 0;
    engine::Events::Emit("level_start", {{"level", level}, {"name", name}, {"colour", colour}});
}

void LevelPlay::CountShot() {
    if (inPlay_) {
        ++shots_;
    }
}

void LevelPlay::CountTaken() {
    if (inPlay_) {
        ++taken_;
    }
}

LevelPlay::Best LevelPlay::BestOf(int level) const {
    const auto it = bests_.find(level);
    return it != bests_.end() ? it->second : Best{};
}

void LevelPlay::End(bool won) {
    if (!inPlay_) {
        return; // a panel opened again, or one of a level that never started
    }
    inPlay_ = false;
    seconds_ = engine::Time::timeAsDouble() - startTime_;
    if (won) {
        Best& best = bests_[level_];
        // 12 balls from 5 shots give 2.4; a win without shots gives 0 instead of dividing by zero.
        const double perShot = shots_ > 0 ? static_cast<double>(taken_) / shots_ : 0.0;
        // A new entry starts at 0 seconds, which std::min would keep forever, so the first win
        // sets the time directly.
        best.seconds = best.wins == 0 ? seconds_ : std::min(best.seconds, seconds_);
        best.ballsPerShot = std::max(best.ballsPerShot, perShot);
        ++best.wins;
    }
    engine::Events::Emit("level_end", {{"level", level_},
                                       {"result", won ? "won" : "lost"},
                                       {"seconds", seconds_},
                                       {"shots", shots_},
                                       {"taken", taken_}});
}

} // namespace Mgr

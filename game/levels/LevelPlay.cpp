/*
 * Keeps the tally of one run of a level: Start zeroes and opens it, the counters add to it only
 * while it is open, and End closes it and sends the totals with the game time passed since Start.
 */
#include "game/levels/LevelPlay.h"

#include "engine/services/Events.h"
#include "engine/time/Time.h"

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

void LevelPlay::End(bool won) {
    if (!inPlay_) {
        return; // a panel opened again, or one of a level that never started
    }
    // Only the flag is cleared, so shots() and taken() still give the finished run's totals until
    // the next Start.
    inPlay_ = false;
    engine::Events::Emit("level_end", {{"level", level_},
                                       {"result", won ? "won" : "lost"},
                                       {"seconds", engine::Time::timeAsDouble() - startTime_},
                                       {"shots", shots_},
                                       {"taken", taken_}});
}

} // namespace Mgr

#pragma once
// The level in play as the trace and the play report see it: when it started, the shots fired and
// the balls that reached the gun since, sent out as the "level_start" and "level_end" events.
#include "game/core/SingleBase.h"

#include <map>
#include <string>

namespace Mgr {

class LevelPlay : public SingleBase<LevelPlay> {
public:
    /// A level begins (its start tap): resets the tally and emits "level_start". `level` counts
    /// from 1, as the level lines do.
    void Start(int level, const std::string& name, const std::string& colour);
    /// A shot left the gun; `taken` balls came off with it.
    void CountShot();
    /// A taken ball reached the gun.
    void CountTaken();
    /// The win or lose panel came up: emits "level_end" once per started level.
    void End(bool won);

    bool inPlay() const { return inPlay_; }
    int level() const { return level_; }
    int shots() const { return shots_; }
    int taken() const { return taken_; }
    /// The game seconds from the start to the end of the last level that ended.
    double seconds() const { return seconds_; }

    /// The best of this session for a level (from 1): its quickest win and most balls a shot.
    struct Best {
        double seconds = 0.0;
        double ballsPerShot = 0.0;
        int wins = 0;
    };
    Best BestOf(int level) const;

private:
    bool inPlay_ = false;
    int level_ = 0;
    double startTime_ = 0.0;
    int shots_ = 0;
    int taken_ = 0;
    double seconds_ = 0.0;
    std::map<int, Best> bests_;
};

} // namespace Mgr

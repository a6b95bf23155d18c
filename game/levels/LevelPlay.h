#pragma once
// The level in play as the trace and the play report see it: when it started, the shots fired and
// the balls that reached the gun since, sent out as the "level_start" and "level_end" events.
#include "game/core/SingleBase.h"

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
    int shots() const { return shots_; }
    int taken() const { return taken_; }

private:
    bool inPlay_ = false;
    int level_ = 0;
    double startTime_ = 0.0;
    int shots_ = 0;
    int taken_ = 0;
};

} // namespace Mgr

#pragma once
// Which level clone is in play. Every clone of a level (the first, a restart, the next level)
// opens a new epoch; an action made for one clone is tied to its epoch and does nothing once
// another clone has replaced it. The count only grows, for the whole process, so an epoch
// taken in one test World never matches one of a later World.
#include "game/core/Action.h"

#include <cstdint>
#include <utility>

namespace Mgr {

class LevelEpoch {
public:
    /// The epoch of the level clone in play (0 before the first clone).
    static std::uint64_t Current() { return current_; }
    /// A new clone replaces the level in play.
    static void Next() { ++current_; }
    /// True while `epoch` is still the level in play.
    static bool InPlay(std::uint64_t epoch) { return epoch == current_; }

    /// `action`, run only while the level in play when it was made is still in play: a stage
    /// end, a targeting pass or a rig move made for one level never reaches the next.
    static Action Bind(Action action) {
        if (!action) {
            return action;
        }
        const std::uint64_t epoch = current_;
        return Action::Unbound([epoch, inner = std::move(action)] {
            if (InPlay(epoch)) {
                inner();
            }
        });
    }

private:
    static inline std::uint64_t current_ = 0;
};

} // namespace Mgr

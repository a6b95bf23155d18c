#pragma once
// Players from outside the game: they see the screen (the scene, projected by the game's camera)
// and act only through the inputs a person has (taps, the colour keys, Space, Escape).
#include "tests/support/GameSession.h"

#include <cstdint>
#include <random>

namespace testing_support {

/// A careless player: taps 2 to 5 times a second, also while the rig walks, while the gun turns
/// and on the panels, anywhere in the view or near any ball in view whatever its colour; now and
/// then a colour key (any, or the colour of something in view), Space, or Escape and back. The
/// same seed gives the same session.
class CarelessPlayer {
public:
    explicit CarelessPlayer(std::uint32_t seed) : rng_(seed) {}
    /// Plays `seconds` of game time.
    void Play(GameSession& game, double seconds);
    int taps() const { return taps_; }
    int keys() const { return keys_; }

private:
    float Draw(float lo, float hi);
    /// An index below n (n above 0).
    size_t Pick(size_t n);
    std::mt19937 rng_;
    int taps_ = 0, keys_ = 0;
};

/// A player that taps the nearest ball (to the player) of its gun's colour whenever one is on
/// screen, also during the walk to the next stage; when the nearest ball in view is of another
/// colour, it picks that colour first (with its key). It starts levels with a tap and presses the end panels'
/// buttons with Space. At most 6 actions a second.
class NearestBallPlayer {
public:
    /// Plays until `levels` levels have ended or `seconds` of game time have passed.
    void Play(GameSession& game, int levels, double seconds);
    int shots() const { return shots_; }
    /// Taps at a ball of an enemy whose stage was not in play (its enemy not registered).
    int shotsAhead() const { return shotsAhead_; }

private:
    int shots_ = 0, shotsAhead_ = 0;
};

} // namespace testing_support

#pragma once
// The play report: figures per level gathered from the game's events over one or more autoplayed
// runs (time to win, shots, balls per shot, misses, time per stage), written as one self-contained
// HTML page with inline SVG plots, so a level designer sees which level is too easy or too long.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrok::GameLogic::Report {

/// One level played once.
struct LevelRun {
    int level = 0; // from 1
    std::string name;
    bool finished = false; // a level_end came
    bool won = false;
    double seconds = 0.0;
    int shots = 0;
    int taken = 0;                    // balls that reached the gun
    int shotsAhead = 0;               // shots that took balls of a stage not yet in play (on the walk)
    std::vector<int> takenPerShot;    // balls each shot took off, in order
    std::vector<double> stageSeconds; // from each stage's start to the next one's (or the end)
    int Misses() const;
    /// Balls taken off per shot (0 without shots).
    double BallsPerShot() const;
};

struct PlayRun {
    std::optional<std::uint32_t> seed; // the autoplayer's, when it varied
    std::vector<LevelRun> levels;
};

/// Gathers the levels of one run from the game events while it lives.
class RunCollector {
public:
    RunCollector();
    ~RunCollector();
    RunCollector(const RunCollector&) = delete;
    RunCollector& operator=(const RunCollector&) = delete;
    /// The levels gathered so far (a level still in play is left out).
    PlayRun Take();

private:
    PlayRun run_;
    std::optional<LevelRun> current_;
    double levelStart_ = 0.0;
    double stageStart_ = -1.0;
    int token_ = 0;
};

/// The whole page.
std::string PlayReportHtml(const std::vector<PlayRun>& runs);

} // namespace Vantrok::GameLogic::Report

#pragma once
// Runs of the autoplayer for the play report: each run boots the game afresh, plays `levels`
// levels headless and gathers their figures from the game events.
#include "game/report/PlayReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vantrok::GameLogic::Report {

struct ReportRunSettings {
    int runs = 1;
    int levels = 5;
    float dt = 1.0f / 60.0f;
    /// The first run's seed (run k uses seed + k); none: one run without variation.
    std::optional<std::uint32_t> seed;
    /// Told each finished level's line, with its run.
    std::function<void(int run, const std::string& line)> onLine;
};

/// Plays the runs; an empty list when the game cannot boot (one log line says why).
std::vector<PlayRun> PlayReportRuns(const ReportRunSettings& settings);

} // namespace Vantrok::GameLogic::Report

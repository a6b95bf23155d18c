#pragma once
// FrameStats::Line for a list of frame times, for code that sees the renderer's counters (also
// named FrameStats) and so cannot include FrameStats.h.
#include <string>
#include <vector>

namespace engine {

/// "frame times over N frames: median A ms, 99th percentile B ms, max C ms".
std::string FrameTimesLine(const std::vector<double>& seconds);

} // namespace engine

#pragma once
// FrameStats::Line for a list of frame times, for code that sees the renderer's counters (also
// named FrameStats) and so cannot include FrameStats.h.
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// "frame times over N frames: median A ms, 99th percentile B ms, max C ms".
std::string FrameTimesLine(const std::vector<double>& seconds);

/// The first line of a --frame-times file; each line after it is "<game frame>,<ms>".
inline constexpr const char* kFrameTimesHeader = "frame,ms\n";
/// The file's text: the header, then one line per entry (the game frame a window frame ended at,
/// its work in milliseconds).
std::string FrameTimesCsv(const std::vector<std::pair<long long, double>>& frames);

} // namespace engine

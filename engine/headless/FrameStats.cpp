/*
 * Turns frame lengths in seconds into a one-line summary in milliseconds, and frame-and-time pairs
 * into CSV text. FrameTimesLine fills a FrameStats and returns its Line, which gets its figures
 * from Quantile and Max. An empty list gives zeros, not an error.
 */
#include "engine/headless/FrameStats.h"
#include "engine/headless/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

double FrameStats::Quantile(double q) const {
    if (frames_.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = frames_;
    // Nearest rank: the smallest time at or above which a share q of the frames lie.
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size()));
    // With 10 frames, q 0.5 gives rank 5 and index 4, and q 0.99 gives rank 10 and index 9, the
    // maximum. Rank 0 (q 0) needs its own case because the subtraction would wrap.
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

double FrameStats::Max() const {
    return frames_.empty() ? 0.0 : *std::max_element(frames_.begin(), frames_.end());
}

std::string FrameStats::Line() const {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "frame times over %zu frames: median %.3f ms, 99th percentile %.3f ms, max %.3f ms",
                  frames_.size(), Quantile(0.5) * 1e3, Quantile(0.99) * 1e3, Max() * 1e3);
    return buf;
}

std::string FrameTimesLine(const std::vector<double>& seconds) {
    FrameStats stats;
    for (double s : seconds) {
        stats.Add(s);
    }
    return stats.Line();
}

std::string FrameTimesCsv(const std::vector<std::pair<long long, double>>& frames) {
    std::string out = kFrameTimesHeader;
    char buf[64];
    for (const auto& [frame, ms] : frames) {
        std::snprintf(buf, sizeof buf, "%lld,%.3f\n", frame, ms);
        out += buf;
    }
    return out;
}

} // namespace engine

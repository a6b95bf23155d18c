#pragma once
// Frame times of a run: the median, 99th percentile and maximum, printed after a headless run
// with --frame-stats.
#include <string>
#include <vector>

namespace engine {

class FrameStats {
public:
    void Add(double seconds) { frames_.push_back(seconds); }
    size_t count() const { return frames_.size(); }
    /// The `q`-quantile (0..1) of the frame times by nearest rank, in seconds; 0 with no frames.
    double Quantile(double q) const;
    double Max() const;
    /// "frame times over N frames: median A ms, 99th percentile B ms, max C ms".
    std::string Line() const;

private:
    std::vector<double> frames_;
};

} // namespace engine

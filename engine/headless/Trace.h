#pragma once
// Traces are JSON lines:
//   {"frame": N, "t": S, "type": "log", "level": "info|warning|error", "text": "..."}
//   {"frame": N, "t": S, "type": "dump", "path": "...", "tree": NODE or null}
//   {"frame": N, "t": S, "type": "event", "name": "...", "data": {...}}
// Every log line and game event made while a Trace lives is recorded with the current frame and
// game time.
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Trace {
public:
    /// Records into memory; with a file name also writes each line to that file.
    explicit Trace(const std::string& file = {});
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    bool ok() const { return ok_; }
    void Dump(std::string_view target);
    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<nlohmann::json> Records() const;

private:
    void Write(nlohmann::json record);
    std::ofstream out_;
    std::vector<std::string> lines_;
    int listener_ = 0;
    int eventListener_ = 0;
    bool ok_ = true;
    bool toFile_ = false;
};

} // namespace engine

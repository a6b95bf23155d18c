#pragma once
// Records log lines while it lives.
#include "engine/services/Log.h"

#include <string>
#include <vector>

namespace testing_support {

struct LogLine {
    engine::LogLevel level;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    /// Number of lines with exactly this text.
    int Count(const std::string& text) const;
    /// Number of lines containing this text.
    int CountContaining(const std::string& part) const;
    int CountLevel(engine::LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int token_ = 0;
};

} // namespace testing_support

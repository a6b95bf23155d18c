#pragma once
// Traces are JSON lines:
//   {"frame": N, "t": S, "type": "log", "level": "info|warning|error", "text": "..."}
//   {"frame": N, "t": S, "type": "dump", "path": "...", "tree": NODE or null}
//   {"frame": N, "t": S, "type": "event", "name": "...", "data": {...}}
// Every log line and game event made while a Trace lives is recorded with the current frame and
// game time.
//
// A trace is bounded: a dump larger than its limit is written with "tree": null and "cut" saying
// how large it was; once the dumps together reach their limit a warning line says so and later
// dumps are not made; once the trace reaches its total limit one last warning line says so and
// nothing more is recorded.
#include "engine/resources/Limits.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StreamedFile;

class Trace {
public:
    /// Records into memory (lines() and Records() read it back).
    Trace();
    /// Streams every line to `file` (through a temporary file beside it, put in place by
    /// Finish()); nothing is kept in memory. Null with `error` (the reason) when it cannot.
    static std::unique_ptr<Trace> Open(const std::string& file, std::string& error);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    /// Puts a streamed trace in place. Empty on success, else the reason the file could not be
    /// written; a memory trace always succeeds.
    std::string Finish();

    /// Lines about the machine (see Log::MachineLines) are kept unless a window replay, which says
    /// the recorded machine's lines instead, drops its own.
    void KeepMachineLines(bool keep) { keepMachineLines_ = keep; }
    void Dump(std::string_view target);
    /// The lines of a memory trace (empty for a streamed one).
    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<nlohmann::json> Records() const;

    /// Bytes of one dump line, of all dump lines and of the whole trace (tests lower them).
    void SetLimits(std::size_t dumpBytes, std::size_t dumpTotalBytes, std::size_t totalBytes);
    /// True once the total limit stopped the trace.
    bool cut() const { return cut_; }

private:
    void Listen();
    void Write(nlohmann::json record);
    void WriteLine(std::string line);

    std::unique_ptr<StreamedFile> file_;
    std::vector<std::string> lines_;
    std::size_t bytes_ = 0;
    std::size_t dumpBytes_ = 0;
    std::size_t maxDumpBytes_ = limits::kMaxDumpBytes;
    std::size_t maxDumpTotalBytes_ = limits::kMaxDumpTotalBytes;
    bool dumpsCut_ = false;
    std::size_t maxBytes_ = limits::kMaxTraceBytes;
    int listener_ = 0;
    int eventListener_ = 0;
    bool keepMachineLines_ = true;
    bool cut_ = false;
};

} // namespace engine

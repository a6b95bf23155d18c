/*
 * Records log lines, game events and requested object trees as one JSON object per line, each
 * stamped with the current frame and time. Two listeners, registered on construction, turn logs
 * and events into records; these and the dumps meet in WriteLine, which enforces the total limit
 * and picks the destination: a file, standard output or memory. A file trace needs Finish to
 * commit what was streamed.
 */
#include "engine/headless/Trace.h"

#include "engine/headless/Dump.h"
#include "engine/object/World.h"
#include "engine/services/Events.h"
#include "engine/services/FileWrite.h"
#include "engine/services/Log.h"

#include <cstdio>

namespace engine {

using nlohmann::json;

namespace {
// Without a current World the record is still made, stamped with frame 0 and time 0.
json Stamp() {
    json r;
    World* w = World::CurrentOrNull();
    r["frame"] = w != nullptr ? w->frameCount() : 0;
    r["t"] = w != nullptr ? w->time() : 0.0;
    return r;
}

// Invalid UTF-8 in a text is replaced, never thrown on.
std::string Text(const json& record) {
    return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Room kept at the end of a full trace for the line that says it stopped.
constexpr std::size_t kLastLineRoom = 512;
} // namespace

Trace::Trace() {
    Listen();
}

std::unique_ptr<Trace> Trace::Open(const std::string& file, std::string& error) {
    if (file == "-") {
        std::unique_ptr<Trace> t(new Trace());
        t->toStdout_ = true;
        return t;
    }
    std::unique_ptr<StreamedFile> f = StreamedFile::Open(file, error);
    if (!f) {
        return nullptr;
    }
    std::unique_ptr<Trace> t(new Trace());
    t->file_ = std::move(f);
    return t;
}

void Trace::Listen() {
    // Both callbacks capture `this`, so the trace must stay at one address and unregister them in
    // its destructor.
    listener_ = Log::AddListener([this](LogLevel level, std::string_view text) {
        if (cut_ || (!keepMachineLines_ && Log::AboutMachine())) {
            return;
        }
        json r = Stamp();
        r["type"] = "log";
        r["level"] = LogLevelName(level);
        r["text"] = std::string(text);
        Write(std::move(r));
    });
    eventListener_ = Events::AddListener([this](std::string_view name, const json& data) {
        if (cut_) {
            return;
        }
        json r = Stamp();
        r["type"] = "event";
        r["name"] = std::string(name);
        r["data"] = data.is_object() ? data : json::object();
        Write(std::move(r));
    });
}

Trace::~Trace() {
    Log::RemoveListener(listener_);
    Events::RemoveListener(eventListener_);
}

std::string Trace::Finish() {
    if (toStdout_) {
        return std::fflush(stdout) != 0 || std::ferror(stdout) ? "standard output could not be written" : "";
    }
    return file_ ? file_->Commit() : std::string();
}

void Trace::SetLimits(std::size_t dumpBytes, std::size_t dumpTotalBytes, std::size_t totalBytes) {
    maxDumpBytes_ = dumpBytes;
    maxDumpTotalBytes_ = dumpTotalBytes;
    // WriteLine subtracts kLastLineRoom from this unsigned limit, so it must stay larger or the
    // difference would wrap round. A request for 100 bytes becomes 513, leaving a single byte for
    // ordinary lines.
    maxBytes_ = totalBytes > kLastLineRoom ? totalBytes : kLastLineRoom + 1;
}

void Trace::Write(json record) {
    WriteLine(Text(record));
}

void Trace::WriteLine(std::string line) {
    if (cut_) {
        return;
    }
    line += '\n';
    // With a limit of 10000 bytes, ordinary lines may fill 9488. The first one that would pass
    // that is replaced by the closing line, which uses the reserved 512.
    if (bytes_ + line.size() > maxBytes_ - kLastLineRoom) {
        // Set before the warning below is logged: this trace listens to the log itself and would
        // otherwise come back into WriteLine.
        cut_ = true;
        json r = Stamp();
        r["type"] = "log";
        r["level"] = LogLevelName(LogLevel::Warning);
        const std::string text = fmt::format(
            "the trace stops here: it reached its limit of {} bytes, later lines are not recorded",
            maxBytes_);
        r["text"] = text;
        line = Text(r) + '\n';
        Log::Warning(text); // for the console; this trace is closed to it now
    }
    bytes_ += line.size();
    if (file_) {
        file_->Append(line);
    } else if (toStdout_) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout); // line by line, for whoever reads it as the run goes
    } else {
        // Memory lines are kept without the newline, though bytes_ has counted it as for the other
        // destinations.
        line.pop_back();
        lines_.push_back(std::move(line));
    }
}

void Trace::Dump(std::string_view target) {
    if (cut_ || dumpsCut_) {
        return;
    }
    json r = Stamp();
    r["type"] = "dump";
    r["path"] = std::string(target);
    r["tree"] = DumpTarget(target);
    if (r["tree"].is_null()) {
        // Most often a typo in the script: say which target found nothing.
        Log::Warning("dump \"{}\": no such object; the tree is null", target);
    }
    std::string line = Text(r);
    if (line.size() > maxDumpBytes_) {
        const std::string why =
            fmt::format("the tree is {} bytes, more than a dump's limit of {}", line.size(), maxDumpBytes_);
        Log::Warning("dump \"{}\": {}; it is cut", target, why);
        // Only the tree is dropped; the stamp and path stay, so the reader still sees that the
        // dump was asked for.
        r["tree"] = nullptr;
        r["cut"] = why;
        line = Text(r);
    }
    // Counts the line as it will be written, after any cut. Once one does not fit, dumpsCut_
    // refuses all later dumps, even smaller ones that would still have room.
    if (dumpBytes_ + line.size() > maxDumpTotalBytes_) {
        dumpsCut_ = true;
        Log::Warning("dump \"{}\": the dumps of this trace reached their limit of {} bytes; this and later "
                     "dumps are not made",
                     target, maxDumpTotalBytes_);
        return;
    }
    dumpBytes_ += line.size();
    WriteLine(std::move(line));
}

std::vector<json> Trace::Records() const {
    std::vector<json> out;
    out.reserve(lines_.size());
    for (const std::string& l : lines_) {
        out.push_back(json::parse(l));
    }
    return out;
}

} // namespace engine

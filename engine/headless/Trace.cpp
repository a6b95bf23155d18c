#include "engine/headless/Trace.h"

#include "engine/headless/Dump.h"
#include "engine/object/World.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

namespace engine {

using nlohmann::json;

namespace {
json Stamp() {
    json r;
    World* w = World::CurrentOrNull();
    r["frame"] = w != nullptr ? w->frameCount() : 0;
    r["t"] = w != nullptr ? w->time() : 0.0;
    return r;
}
} // namespace

Trace::Trace(const std::string& file) {
    if (!file.empty()) {
        out_.open(file, std::ios::binary | std::ios::trunc);
        ok_ = static_cast<bool>(out_);
        toFile_ = ok_;
    }
    listener_ = Log::AddListener([this](LogLevel level, std::string_view text) {
        json r = Stamp();
        r["type"] = "log";
        r["level"] = LogLevelName(level);
        r["text"] = std::string(text);
        Write(std::move(r));
    });
    eventListener_ = Events::AddListener([this](std::string_view name, const json& data) {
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

void Trace::Write(json record) {
    // Invalid UTF-8 in a text is replaced, never thrown on.
    std::string line = record.dump(-1, ' ', false, json::error_handler_t::replace);
    if (toFile_) {
        out_ << line << '\n';
        out_.flush();
    }
    lines_.push_back(std::move(line));
}

void Trace::Dump(std::string_view target) {
    json r = Stamp();
    r["type"] = "dump";
    r["path"] = std::string(target);
    r["tree"] = DumpTarget(target);
    if (r["tree"].is_null()) {
        // Most often a typo in the script: say which target found nothing.
        Log::Warning("dump \"" + std::string(target) + "\": no such object; the tree is null");
    }
    Write(std::move(r));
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

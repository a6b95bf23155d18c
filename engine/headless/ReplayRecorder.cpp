// Recording a session's replay as it goes, into a temporary file renamed into place at the end.
#include "engine/headless/Replay.h"
#include "engine/resources/Resources.h"
#include "engine/services/FileWrite.h"
#include "engine/services/Log.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// These words must match the keys ReadItem accepts, or a recorded event is refused on playback.
const char* ItemWord(InputEvent::Kind k) {
    switch (k) {
    case InputEvent::Kind::PointerDown:
        return "down";
    case InputEvent::Kind::PointerUp:
        return "up";
    case InputEvent::Kind::PointerMove:
        return "move";
    case InputEvent::Kind::KeyDown:
        return "keyDown";
    case InputEvent::Kind::KeyUp:
        return "keyUp";
    }
    return "move";
}

// A record's text; a bad byte in a key name is replaced, never thrown on.
std::string Line(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json InputItem(const InputEvent& e, bool window) {
    json item;
    const bool key = e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp;
    if (key) {
        item[ItemWord(e.kind)] = e.key;
    } else {
        item[ItemWord(e.kind)] = {e.pos.x, e.pos.y};
    }
    if (window) {
        item["window"] = true;
    }
    return item;
}

} // namespace

// Writes the header, then hooks into file reads, input and the log. The hooks hold a plain pointer
// to the recorder, which is valid because the object stays put on the heap, and Close must remove
// them before it dies.
std::unique_ptr<ReplayRecorder> ReplayRecorder::Open(const std::string& file, Vec2 size, std::string& error) {
    std::unique_ptr<StreamedFile> f = StreamedFile::Open(file, error);
    if (!f) {
        return nullptr;
    }
    std::unique_ptr<ReplayRecorder> r(new ReplayRecorder());
    r->out_ = std::move(f);
    r->size_ = size;
    json head;
    head["format"] = kReplayFormat;
    head["game"] = std::string(GameVersion());
    head["size"] = {size.x, size.y};
    std::string line = head.dump();
    line.pop_back(); // the records follow inside the same object
    // The line break matters: ParseCutOff takes the first line alone as the header, so records
    // must start on the next.
    line += ",\"records\":[\n";
    r->out_->Append(line);
    ReplayRecorder* self = r.get();
    Resources::SetReadObserver([self](const fs::path& p, std::string_view bytes) {
        // Both sides made whole: the root may be given as "assets" or "./assets/".
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(p, ec);
        const fs::path root = fs::weakly_canonical(Resources::Root(), ec);
        // A file outside the root comes out as "../name", which Asset drops.
        self->Asset(file.lexically_relative(root).generic_string(), bytes);
    });
    Input::SetFeedObserver(
        [self](const InputEvent& e) { self->pending_.push_back(Line(InputItem(e, false))); });
    r->logListener_ = Log::AddListener([self](LogLevel level, std::string_view text) {
        // Only lines about the machine are kept, as playback repeats these from the file.
        if (Log::AboutMachine()) {
            self->pending_.push_back(Line(json{{"log", std::string(text)}, {"level", LogLevelName(level)}}));
        }
    });
    return r;
}

// The result is dropped here, so a caller that needs to know of a failed write must call Close
// itself first.
ReplayRecorder::~ReplayRecorder() {
    Close();
}

const fs::path& ReplayRecorder::TempPath() const {
    static const fs::path none;
    return out_ ? out_->TempPath() : none;
}

void ReplayRecorder::WriteRecord(const std::string& line) {
    if (out_ == nullptr || closed_) {
        return;
    }
    // The comma goes before each record but the first, so the last one never has a comma after it
    // and the list stays valid JSON.
    out_->Append(first_ ? line : ",\n" + line);
    first_ = false;
}

void ReplayRecorder::Asset(const std::string& path, std::string_view bytes) {
    // The set keeps one record per path, with the digest of its first read.
    if (path.empty() || path.starts_with("..") || !assetsSeen_.insert(path).second) {
        return;
    }
    WriteRecord(Line(json{{"asset", path}, {"fnv1a64", Fnv1a64(bytes)}}));
}

void ReplayRecorder::WindowInput(const InputEvent& e) {
    pending_.push_back(Line(InputItem(e, true)));
}

void ReplayRecorder::Dump(std::string_view target) {
    pending_.push_back(Line(json{{"dump", std::string(target)}}));
}

void ReplayRecorder::Size(Vec2 size) {
    // Compared with the last recorded size, which starts as the header's, so repeated calls with
    // the same size add nothing.
    if (size != size_) {
        size_ = size;
        pending_.push_back(json{{"size", {size.x, size.y}}}.dump());
    }
}

namespace {
std::string JoinItems(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        s += i > 0 ? "," : "";
        s += items[i];
    }
    return s + "]";
}
} // namespace

void ReplayRecorder::Frame(long long frame, float dt) {
    if (out_ == nullptr || closed_) {
        return;
    }
    json r;
    r["frame"] = frame;
    r["dt"] = dt;
    std::string line = r.dump();
    // The pending items are JSON text already, so they are spliced in: {"dt":0.5,"frame":1} loses
    // its brace and gains ,"in":[...]} in its place.
    line.pop_back();
    line += ",\"in\":" + JoinItems(pending_) + "}";
    pending_.clear();
    WriteRecord(line);
    ++frames_; // each record is in the file at once: a killed session keeps every frame so far
}

std::string ReplayRecorder::Close() {
    if (out_ == nullptr || closed_) {
        return result_;
    }
    // The hooks go first, so nothing done while closing can add to the recording.
    Resources::SetReadObserver({});
    Input::SetFeedObserver({});
    Log::RemoveListener(logListener_);
    // Inputs after the last frame get a record without "frame", which the reader takes as the
    // trailing one.
    if (!pending_.empty()) {
        WriteRecord("{\"in\":" + JoinItems(pending_) + "}");
        pending_.clear();
    }
    // `frames_` is the count Parse compares with the frames it finds.
    out_->Append("\n],\"end\":{\"frames\":" + std::to_string(frames_) + "}}\n");
    closed_ = true;
    result_ = out_->Commit();
    return result_;
}

} // namespace engine

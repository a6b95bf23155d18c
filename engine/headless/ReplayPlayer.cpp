// Playing a replay's frames and inputs back.
#include "engine/audio/Audio.h"
#include "engine/headless/Replay.h"
#include "engine/headless/Trace.h"
#include "engine/services/Log.h"

namespace engine {

// The replay is held by reference and must outlive the player. The trace may be null, and dump
// requests are then skipped.
ReplayPlayer::ReplayPlayer(const Replay& replay, Trace* trace) : replay_(replay), trace_(trace) {}

// Call once before each world frame. The cursor moves on before the items are fed, so no record is
// fed twice.
std::optional<float> ReplayPlayer::Next() {
    if (next_ >= replay_.records.size()) {
        return std::nullopt;
    }
    const ReplayRecord& r = replay_.records[next_++];
    for (const ReplayItem& item : r.items) {
        switch (item.kind) {
        case ReplayItem::Kind::Input:
            if (!item.window) {
                Input::Feed(item.event);
            } else {
                // Only a Forward result reaches the game's input. The window's other actions are
                // carried out or announced here, and one without an announcement does nothing
                // more.
                const WindowControls::Action action = controls_.Handle(item.event);
                if (action == WindowControls::Action::Forward) {
                    Input::Feed(item.event);
                } else if (action == WindowControls::Action::ToggleMute) {
                    Audio::SetMuted(!Audio::Muted()); // its line is among the recorded machine's
                } else if (const char* line = WindowControls::Announcement(action)) {
                    Log::Info(line);
                }
            }
            break;
        case ReplayItem::Kind::Dump:
            if (trace_ != nullptr) {
                trace_->Dump(item.target);
            }
            break;
        case ReplayItem::Kind::Size:
            Input::SetScreenSize(item.size);
            break;
        case ReplayItem::Kind::Log:
            Log::Write(item.level, item.target);
            break;
        }
    }
    // The trailing record's items have been fed by now, but it has no length to run, so the caller
    // stops.
    if (r.frame == 0) {
        return std::nullopt;
    }
    return r.dt;
}

} // namespace engine

#pragma once
// Records the game's events (engine/services/Events.h) while it lives, each with the frame and the
// game time of the current World when it came (-1 and 0 when there is none).
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct LoggedEvent {
    long long frame;
    double t;
    std::string name;
    nlohmann::json data;
};

/// A sound the game asked for: a "sound" event.
struct AskedSound {
    long long frame;
    double t;
    std::string id;
    int variant;
};

/// The first sound with this id, or null.
const AskedSound* First(const std::vector<AskedSound>& sounds, std::string_view id);
/// The number of sounds with this id.
int Count(const std::vector<AskedSound>& sounds, std::string_view id);

class EventLog {
public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    const std::vector<LoggedEvent>& events() const { return events_; }
    /// The "sound" events so far, in order.
    std::vector<AskedSound> Sounds() const;

private:
    std::vector<LoggedEvent> events_;
    int token_ = 0;
};

} // namespace testing_support

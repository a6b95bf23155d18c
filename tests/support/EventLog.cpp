/*
 * Listens to the game's events from construction to destruction, keeps a copy of each, and picks
 * the sound requests out of that record on demand.
 */
#include "tests/support/EventLog.h"

#include "engine/object/World.h"
#include "engine/services/Events.h"

namespace testing_support {

const AskedSound* First(const std::vector<AskedSound>& sounds, std::string_view id) {
    for (const AskedSound& s : sounds) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

int Count(const std::vector<AskedSound>& sounds, std::string_view id) {
    int n = 0;
    for (const AskedSound& s : sounds) {
        n += s.id == id ? 1 : 0;
    }
    return n;
}

EventLog::EventLog() {
    // The listener holds this object's address, so the destructor must remove it by its token.
    token_ = engine::Events::AddListener([this](std::string_view name, const nlohmann::json& data) {
        const engine::World* w = engine::World::CurrentOrNull();
        events_.push_back(
            {w != nullptr ? w->frameCount() : -1, w != nullptr ? w->time() : 0.0, std::string(name), data});
    });
}

EventLog::~EventLog() {
    engine::Events::RemoveListener(token_);
}

std::vector<AskedSound> EventLog::Sounds() const {
    std::vector<AskedSound> out;
    for (const LoggedEvent& e : events_) {
        if (e.name == "sound") {
            // A sound event must carry a string "id", or the JSON library throws; a missing
            // "variant" reads as 0.
            out.push_back({e.frame, e.t, e.data.at("id").get<std::string>(), e.data.value("variant", 0)});
        }
    }
    return out;
}

} // namespace testing_support

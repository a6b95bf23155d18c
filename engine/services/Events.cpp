/*
 * Passes each event straight to the listeners, in the order they were added, before Emit returns.
 * The list and the token counter are shared by the whole process.
 */
#include "engine/services/Events.h"

#include <utility>
#include <vector>

namespace engine {
namespace {

struct EventState {
    std::vector<std::pair<int, Events::Listener>> listeners;
    int nextToken = 1;
};

EventState& State() {
    static EventState state;
    return state;
}

} // namespace

void Events::Emit(std::string_view name, const nlohmann::json& data) {
    EventState& s = State();
    if (s.listeners.empty()) {
        return;
    }
    // Copy: a listener may add or remove listeners (or emit an event of its own).
    auto listeners = s.listeners;
    // A listener removed during this round still hears this event; one added hears the next.
    for (auto& [token, fn] : listeners) {
        fn(name, data);
    }
}

bool Events::HasListeners() {
    return !State().listeners.empty();
}

int Events::AddListener(Listener listener) {
    EventState& s = State();
    const int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

// Tokens are not reused, so an old one removes nothing.
void Events::RemoveListener(int token) {
    std::erase_if(State().listeners, [token](const auto& p) { return p.first == token; });
}

} // namespace engine

#pragma once
// Game events: named moments with a small JSON payload ("shot", "level_end", a sound asked for).
// The game emits them; traces, reports and tests listen. Nothing is kept when nobody listens.
#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

namespace engine {

class Events {
public:
    using Listener = std::function<void(std::string_view name, const nlohmann::json& data)>;

    /// Sends the event to every listener. `data` is an object (an empty one when left out).
    static void Emit(std::string_view name, const nlohmann::json& data = nlohmann::json::object());
    /// True when somebody listens: lets a caller skip building a payload nobody reads.
    static bool HasListeners();

    /// Adds a listener; returns a token for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);
};

} // namespace engine

#pragma once
// Pointer (mouse or primary touch), keys and their transitions per frame. The window and the
// headless script feed the same events; they are sampled at frame step 2, so a press fed before a
// frame is "down this frame" in that frame only.
#include "engine/math/Math.h"
#include "engine/object/WorldSystem.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
    Kind kind = Kind::PointerMove;
    Vec2 pos{0.0f};  // pixels, origin at the bottom-left of the window
    std::string key; // key name ("1", "Space", "Return", "Escape", "F12", ...)
};

class Input : public WorldSystem {
public:
    /// Queues an event for the next sampling (current World).
    static void Feed(const InputEvent& e);
    /// Sees every fed event before it is queued (a replay recorder). One at a time; empty removes.
    using FeedObserver = std::function<void(const InputEvent&)>;
    static void SetFeedObserver(FeedObserver observer);

    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static bool GetMouseButton(int button = 0);
    static Vec2 mousePosition();
    static bool GetKeyDown(std::string_view key);
    static bool GetKey(std::string_view key);
    static bool GetKeyUp(std::string_view key);

    /// Screen size in pixels (the window's drawable size, or --size headless).
    static Vec2 screenSize();
    static void SetScreenSize(Vec2 size);

    // The instance side (one per World).
    void Queue(const InputEvent& e) { queue_.push_back(e); }
    void Sample();
    void OnInput() override { Sample(); }

    bool pointerDown = false; // went down this frame
    bool pointerUp = false;   // was released this frame
    bool pointerHeld = false; // is down now
    Vec2 pointer{0.0f};
    std::set<std::string, std::less<>> keysDown, keysUp, keysHeld;
    Vec2 screen{1280.0f, 720.0f};

private:
    std::vector<InputEvent> queue_;
};

} // namespace engine

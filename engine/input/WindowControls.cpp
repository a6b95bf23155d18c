#include "engine/input/WindowControls.h"

#include "engine/audio/Audio.h"
#include "engine/services/Log.h"

#include <spdlog/fmt/fmt.h>

namespace engine {

WindowControls::Action WindowControls::Handle(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
    case Kind::KeyDown:
        if (e.key == "Left Alt" || e.key == "Right Alt")
            altsDown_.insert(e.key);
        if (e.key == "F11" || (e.key == "Return" && !altsDown_.empty())) {
            swallowedKeys_.insert(e.key);
            return Action::ToggleFullscreen;
        }
        if (e.key == "F12") {
            swallowedKeys_.insert(e.key);
            return Action::Screenshot;
        }
        if (e.key == "M") {
            swallowedKeys_.insert(e.key);
            return Action::ToggleMute;
        }
        if (e.key == "PadStart" && !paused_) {
            swallowedKeys_.insert(e.key);
            paused_ = true;
            return Action::Pause;
        }
        if (e.key == "Escape") {
            swallowedKeys_.insert(e.key);
            if (paused_)
                return Action::Quit;
            paused_ = true;
            return Action::Pause;
        }
        if (paused_) {
            swallowedKeys_.insert(e.key);
            paused_ = false;
            if (e.key == "PadA")
                swallowedPointer_ = true; // the controller's press that comes with it
            return Action::Resume;
        }
        return Action::Forward;
    case Kind::KeyUp:
        altsDown_.erase(e.key);
        // Releases reach the game even while paused (a key held into the pause must not stay
        // held), except those of presses the window took for itself.
        if (swallowedKeys_.erase(e.key) > 0)
            return Action::Drop;
        return Action::Forward;
    case Kind::PointerDown:
        if (swallowedPointer_)
            return Action::Drop; // the press that came with a resuming "PadA"
        if (paused_) {
            swallowedPointer_ = true;
            paused_ = false;
            return Action::Resume;
        }
        return Action::Forward;
    case Kind::PointerUp:
        if (swallowedPointer_) {
            swallowedPointer_ = false;
            return Action::Drop;
        }
        return Action::Forward;
    case Kind::PointerMove:
        return Action::Forward; // the aim point stays where the pointer is
    }
    return Action::Forward;
}

const char* WindowControls::Announcement(Action action) {
    switch (action) {
    case Action::Pause:
        return "game paused (Escape again quits)";
    case Action::Resume:
        return "game resumed";
    case Action::Quit:
        return "quit from the pause";
    default:
        return nullptr;
    }
}

void WindowControls::ToggleSound() {
    Audio::SetMuted(!Audio::Muted());
    // About this machine's sound (a replay elsewhere may start muted or not): recorded as said.
    const Log::MachineLines machine;
    Log::Info(Audio::Muted() ? "sound off (M turns it on)" : "sound on");
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& dir, int& counter) {
    counter = std::max(counter, 1);
    std::error_code ec;
    while (true) {
        std::filesystem::path p = dir / fmt::format("screenshot-{:03}.png", counter++);
        if (!std::filesystem::exists(p, ec))
            return p;
    }
}

} // namespace engine

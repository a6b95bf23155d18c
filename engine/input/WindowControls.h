#pragma once
// What the window does with its own keys before the game sees any input: Escape pauses (and quits
// on a second press while paused), so does a controller's Start (which, like any other press or a
// click, resumes), F12 asks for a screenshot, M mutes or unmutes the sound (in play and in the
// pause, without resuming), F11 or Alt+Return switches fullscreen on and off (Return held with Alt
// never reaches the game).
// No SDL here, so it is tested headless.
#include <filesystem>
#include <set>
#include <string>

#include "engine/input/Input.h"

namespace engine {

class WindowControls {
public:
    enum class Action {
        Forward,          ///< give the event to the game
        Drop,             ///< the window used it (or it belongs to a press the window used)
        Pause,            ///< the game stops advancing from now on
        Resume,           ///< the game goes on; this press itself does not reach the game
        Quit,             ///< leave the game
        Screenshot,       ///< write a picture of the next drawn frame
        ToggleMute,       ///< sound off, or on again
        ToggleFullscreen, ///< fullscreen on, or off again
    };

    /// Decides what to do with one event from the window, in arrival order.
    Action Handle(const InputEvent& e);
    bool paused() const { return paused_; }
    /// The log line the window writes for an action (null for those it writes none for).
    static const char* Announcement(Action action);
    /// Turns the sound off, or on again, with its log line (a line about the machine).
    static void ToggleSound();
    /// Pauses or resumes from outside (e.g. the window lost focus); no press is swallowed.
    void SetPaused(bool paused) { paused_ = paused; }

private:
    bool paused_ = false;
    // Presses the window used: their releases must not reach the game alone.
    std::set<std::string, std::less<>> swallowedKeys_;
    bool swallowedPointer_ = false;
    std::set<std::string, std::less<>> altsDown_;
};

/// The first free "screenshot-NNN.png" in `dir` with NNN >= `counter` (three digits or more);
/// `counter` is left one past the number used, so a run never writes over an earlier picture.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& dir, int& counter);

} // namespace engine

#pragma once
// A game controller made by SDL itself (a virtual joystick with the standard controller layout):
// its buttons and axes go through SDL's own joystick and controller event path, as a real pad's
// do. Needs SDL's joystick and controller subsystems (the window opens them).
#include <SDL.h>

namespace testing_support {

class VirtualPad {
public:
    /// Plugs the controller in; ok() says whether SDL took it.
    VirtualPad();
    /// Unplugs it.
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    void Unplug();
    /// A standard controller button (SDL_CONTROLLER_BUTTON_...), held or released.
    void Button(SDL_GameControllerButton button, bool down);
    /// A standard controller axis; sticks -1..1 (y down, as SDL has it), triggers 0..1.
    void Axis(SDL_GameControllerAxis axis, float value);

private:
    int deviceIndex_ = -1;
    SDL_Joystick* joystick_ = nullptr; // opened to set its state; closed in Unplug
};

} // namespace testing_support

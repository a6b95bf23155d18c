/*
 * Feeds scripted button and axis states into a virtual SDL joystick. SDL applies a state at its
 * next joystick update, so a test must let events be pumped before it looks for the effect. If
 * set-up fails, the handle stays null and the setters do nothing.
 */
#include "tests/support/VirtualPad.h"

#include <algorithm>

namespace testing_support {

VirtualPad::VirtualPad() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        return;
    }
    deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                             SDL_CONTROLLER_BUTTON_MAX, 0);
    if (deviceIndex_ >= 0) {
        joystick_ = SDL_JoystickOpen(deviceIndex_);
    }
}

VirtualPad::~VirtualPad() {
    Unplug();
}

void VirtualPad::Unplug() {
    // The handle is closed before its device is detached. Resetting both members lets the
    // destructor follow an explicit Unplug.
    if (joystick_ != nullptr) {
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }
    if (deviceIndex_ >= 0) {
        SDL_JoystickDetachVirtual(deviceIndex_);
        deviceIndex_ = -1;
    }
}

void VirtualPad::Button(SDL_GameControllerButton button, bool down) {
    if (joystick_ != nullptr) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
}

void VirtualPad::Axis(SDL_GameControllerAxis axis, float value) {
    if (joystick_ == nullptr) {
        return;
    }
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // SDL's virtual triggers run the whole axis range; the controller layer maps it onto 0..32767.
    const float v = trigger ? std::clamp(value, 0.0f, 1.0f) * 2.0f - 1.0f : std::clamp(value, -1.0f, 1.0f);
    // A trigger at 0 gives -32767, at 0.5 gives 0; a stick at 0.5 gives 16383.
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(v * 32767.0f));
}

} // namespace testing_support

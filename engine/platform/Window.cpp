/*
 * Opens an SDL2 window with an OpenGL context and turns SDL's event queue into InputEvents, in
 * drawable pixels with the origin at the bottom-left. Create sets SDL up in a fixed order and
 * hands out a Window only when each step worked. PumpEvents then feeds the state kept in Impl
 * (open controllers, primary finger, stick, trigger, reticle), so mouse, touch and controller all
 * end up as the same pointer events. Controllers are opened and closed inside the pump, which also
 * keeps the rumble sink in step with the list. FitWindowToDisplay is plain arithmetic and needs no
 * window.
 */
#include "engine/platform/Window.h"

#include <algorithm>
#include <cstdlib>

#include "engine/render/gl/GlApi.h"
#include <SDL.h>
#include <spdlog/fmt/fmt.h>

#include <string_view>
#include <vector>

#include "engine/input/GamepadAim.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
struct ControllerCloser {
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};
using ControllerPtr = std::unique_ptr<SDL_GameController, ControllerCloser>;
} // namespace

// Holds the SDL handles and the input state that lasts from one pump to the next. The rumble sink
// captures its address, so it must stay where it is for as long as that sink is installed.
struct Window::Impl {
    SDL_Window* window = nullptr; // owned: destroyed in ~Window
    SDL_GLContext context = nullptr;
    std::vector<ControllerPtr> controllers;
    // Means something only while fingerDown is true; 0 is not a marker for "no finger".
    SDL_FingerID primaryFinger = 0;
    bool fingerDown = false;
    GamepadReticle reticle;
    glm::vec2 stick{0.0f}; // the left stick of the controller moved last, y up
    TriggerLatch trigger;
    // SDL ticks in milliseconds at the end of the last pump; 0 means there was none yet, so the
    // first pump moves the reticle by no time.
    Uint64 lastPump = 0;

    glm::vec2 Drawable() const {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return {static_cast<float>(dw), static_cast<float>(dh)};
    }

    // With a 1280x720 window on a 2560x1440 drawable both scales are 2, so the point (100, 50)
    // becomes (200, 1440 - 1 - 100) = (200, 1339). The -1 puts the topmost row at the last pixel
    // row, dh - 1, rather than one past it.
    glm::vec2 ToScreen(float x, float y) const {
        // SDL gives window points from the top-left; we want drawable pixels from the bottom-left.
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        // A window that reports no size would divide by zero, so the scale falls back to 1.
        const float sx = w > 0 ? static_cast<float>(dw) / w : 1.0f;
        const float sy = h > 0 ? static_cast<float>(dh) / h : 1.0f;
        return {x * sx, static_cast<float>(dh) - 1.0f - y * sy};
    }
    // Has to run after each change to the controller list: with none left it takes the sink away,
    // so Haptics no longer calls into this object.
    void InstallRumble() {
        if (controllers.empty()) {
            Haptics::SetRumbleSink({});
            return;
        }
        // The sink walks the list when it is called, so it rumbles whatever is open then.
        // Strengths are fractions from 0 to 1, scaled to SDL's 16 bits (0.5 gives 32767); beyond
        // that range the cast would not hold them. The result is how many controllers accepted the
        // pulse.
        Haptics::SetRumbleSink([this](float low, float high, std::uint32_t ms) {
            int n = 0;
            for (auto& c : controllers) {
                if (SDL_GameControllerRumble(c.get(), static_cast<Uint16>(low * 0xFFFF),
                                             static_cast<Uint16>(high * 0xFFFF), ms) == 0)
                    ++n;
            }
            return n;
        });
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// The order matters: the sink goes first because it points into Impl, then the controllers close,
// then the context goes before the window it was made for. The null checks let Create drop a
// half-built window at any step.
Window::~Window() {
    Haptics::SetRumbleSink({});
    impl_->controllers.clear();
    if (impl_->context)
        SDL_GL_DeleteContext(impl_->context);
    if (impl_->window)
        SDL_DestroyWindow(impl_->window);
    // SDL video stays initialised: shutting it down unloads the GL driver, which then cannot be
    // named in leak reports (Mesa keeps a few allocations for the life of the process).
}

// Hints come before SDL starts, GL attributes before the window, and the context before anything
// that asks about GL. Once the Window object exists, a failing step just returns null and the
// destructor releases what was made so far.
std::unique_ptr<Window> Window::Create(const WindowSettings& s) {
    // Without a display SDL may fall back to a driver that opens nothing useful (and leaks); a
    // driver chosen on purpose through SDL_VIDEODRIVER is still honoured.
    const auto set = [](const char* name) {
        // A variable set to an empty string counts as not set.
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
#ifdef __EMSCRIPTEN__
    const bool browser = true; // the page's canvas is the display
#else
    const bool browser = false;
#endif
    if (!browser && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        Log::Error("window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return nullptr;
    }
    // Touch is read as touch; SDL's mouse events made up from touches would count every tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction too: a mouse click must not come back as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A controller keeps working while another window has the keyboard (a chat window, a second
    // game window under the same X server): SDL would otherwise drop its events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Error(fmt::format("window: cannot open the display: {}", SDL_GetError()));
        return nullptr;
    }
    // A stale DISPLAY makes SDL fall back to a driver that shows nothing; say so rather than run blind.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Someone who names one of these drivers in SDL_VIDEODRIVER gets it; only a silent fallback to
    // them is an error.
    if (!set("SDL_VIDEODRIVER") && driver != nullptr &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        const char* display = std::getenv("DISPLAY");
        Log::Error(fmt::format("window: the display \"{}\" cannot be opened (SDL fell back to its {} driver, "
                               "which shows nothing)",
                               display != nullptr ? display : "", driver));
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
#ifdef __EMSCRIPTEN__
    // WebGL 2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1); // the canvas's own anti-aliasing
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    // SDL reads these when it creates the window and context, so setting them any later would have
    // no effect on this window.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (s.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (s.highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (s.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    glm::ivec2 size(s.width, s.height);
    // If the display does not report its usable area, the requested width and height stay in
    // force.
    if (SDL_Rect usable{}; s.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        size = FitWindowToDisplay({usable.w, usable.h});
    // SDL is never asked for a side below 1, even when the settings hold zero or a negative
    // number.
    w->impl_->window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(size.x, 1), std::max(size.y, 1), flags);
    if (!w->impl_->window) {
        Log::Error(fmt::format("window: cannot create a {}x{} OpenGL window: {}", s.width, s.height,
                               SDL_GetError()));
        return nullptr;
    }
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->context) {
        Log::Error(fmt::format("window: no OpenGL 3.3 core context: {}", SDL_GetError()));
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
#ifndef __EMSCRIPTEN__
    // epoxy needs a current context to answer, hence the call just before. It packs the version as
    // major * 10 + minor, so 33 is 3.3 and 46 prints as 4.6.
    if (epoxy_gl_version() < 33) {
        Log::Error(fmt::format("window: OpenGL 3.3 is needed, got {}.{}", epoxy_gl_version() / 10,
                               epoxy_gl_version() % 10));
        return nullptr;
    }
#endif
    // The swap interval belongs to the current context, so this too must follow
    // SDL_GL_MakeCurrent.
    w->SetVsync(s.vsync);
    // Controllers already plugged in arrive as SDL_CONTROLLERDEVICEADDED events on the first pump.
    return w;
}

void Window::SetVsync(bool on) {
    // Adaptive vsync first where asked; fall back to plain vsync.
    if (on && SDL_GL_SetSwapInterval(-1) == 0)
        return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// Does nothing when the window is already in the wanted state. WindowLoop calls this on every
// settings change, so a volume step must not touch the window. A refusal by SDL is only logged and
// the window stays as it was.
void Window::SetFullscreen(bool on) {
    const bool now = (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (now != on && SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(fmt::format("window: cannot {} fullscreen: {}", on ? "go" : "leave", SDL_GetError()));
}

// Asks about the display the window is on now, so the answer can change when the window is moved.
// Either query failing gives 0.
int Window::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

// Controllers are opened only in PumpEvents, so this is 0 until the first pump, even with one
// plugged in.
int Window::ControllerCount() const {
    return static_cast<int>(impl_->controllers.size());
}

// "Pointer" is a marker rather than a key: PumpEvents checks for it and sends a press at the
// reticle instead. Back shares "Escape" with the keyboard, so both take the same path afterwards.
std::string Window::ControllerButtonKey(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return "Pointer";
    case SDL_CONTROLLER_BUTTON_B:
        return "PadB";
    case SDL_CONTROLLER_BUTTON_Y:
        return "PadY";
    case SDL_CONTROLLER_BUTTON_START:
        return "PadStart";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "Escape";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "PadLB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "PadRB";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "PadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "PadRight";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "PadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "PadDown";
    default:
        return "";
    }
}

std::optional<glm::vec2> Window::Reticle() const {
    if (impl_->controllers.empty() || !impl_->reticle.shown())
        return std::nullopt;
    return impl_->reticle.Position(impl_->Drawable());
}

// Drains the whole queue first, then moves the reticle once. Once a quit request is seen, quit_
// stays set and every later call returns false as well.
bool Window::PumpEvents(const EventSink& sink) {
    auto& d = *impl_;
    // Without a sink the events are still taken off the queue and the state still follows them.
    auto emit = [&](InputEvent::Kind kind, glm::vec2 pos, std::string key = {}) {
        if (sink)
            sink(InputEvent{kind, pos, std::move(key)});
    };
    // A press of the controller lands on the reticle.
    auto padPointer = [&](bool down) {
        d.reticle.Show();
        const glm::vec2 at = d.reticle.Position(d.Drawable());
        emit(InputEvent::Kind::PointerMove, at);
        emit(down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, at);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Handled ahead of the filter, so an overlay that takes all events cannot keep the window
        // from closing.
        if (e.type == SDL_QUIT) {
            quit_ = true;
            continue;
        }
        if (filter_ && filter_(&e))
            continue;
        switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Stays set until TakeExposed reads it, so several of these events in one pump
                // cost one redraw.
                exposed_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEMOTION:
            // A second guard besides the hints: motion SDL made up from a touch is left to the
            // finger cases.
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                d.reticle.Hide(); // the mouse took over the aim
                emit(InputEvent::Kind::PointerMove,
                     d.ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                emit(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown
                                                   : InputEvent::Kind::PointerUp,
                     d.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only the primary touch (the first finger down while none is) acts as the pointer.
            if (e.type == SDL_FINGERDOWN && !d.fingerDown) {
                d.reticle.Hide();
                d.fingerDown = true;
                d.primaryFinger = e.tfinger.fingerId;
            } else if (!d.fingerDown || e.tfinger.fingerId != d.primaryFinger) {
                break;
            }
            // SDL gives finger positions as fractions of the window, so they become window points
            // first and ToScreen does the rest.
            int w = 0, h = 0;
            SDL_GetWindowSize(d.window, &w, &h);
            const glm::vec2 pos = d.ToScreen(e.tfinger.x * w, e.tfinger.y * h);
            if (e.type == SDL_FINGERDOWN) {
                emit(InputEvent::Kind::PointerMove, pos);
                emit(InputEvent::Kind::PointerDown, pos);
            } else if (e.type == SDL_FINGERMOTION) {
                emit(InputEvent::Kind::PointerMove, pos);
            } else {
                d.fingerDown = false;
                emit(InputEvent::Kind::PointerUp, pos);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped, so a held key gives one KeyDown and one KeyUp. The name
            // comes from the key's symbol in the current layout, not its place on the keyboard.
            if (!e.key.repeat)
                emit(e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {},
                     SDL_GetKeyName(e.key.keysym.sym));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, good for opening; in the removal event below it is
            // the instance id of an open controller. A controller that cannot be opened is passed
            // over.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                d.controllers.emplace_back(c);
                d.InstallRumble();
                Log::Info(fmt::format("controller connected: {}",
                                      SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Erasing the entry also closes the controller through its deleter, so the rumble sink
            // is set again only afterwards.
            std::erase_if(d.controllers, [&](const ControllerPtr& c) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get())) == e.cdevice.which;
            });
            d.InstallRumble();
            if (d.controllers.empty()) {
                // Otherwise a stick held at the moment of unplugging would push the reticle along
                // as soon as another controller is connected.
                d.stick = glm::vec2(0.0f);
                if (d.trigger.held() && d.trigger.Update(0.0f) == TriggerLatch::Edge::Released)
                    padPointer(false); // a trigger held as the controller went must not stay held
                // Must come after the release above, since padPointer shows the reticle again.
                d.reticle.Hide();
            }
            Log::Info("controller disconnected");
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // The axis runs from -32768 to 32767, so full left would give slightly less than -1
            // without the clamp.
            const float v = std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                d.stick.x = v;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                d.stick.y = -v; // SDL's y points down
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                // The trigger reports many positions on its way down; the latch reduces them to
                // one press and one release, and values in between send nothing.
                const TriggerLatch::Edge edge = d.trigger.Update(v);
                if (edge != TriggerLatch::Edge::None)
                    padPointer(edge == TriggerLatch::Edge::Pressed);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const std::string key = ControllerButtonKey(e.cbutton.button);
            // A press sends KeyDown "PadA", PointerMove, PointerDown; a release sends PointerMove,
            // PointerUp, KeyUp "PadA". WindowLoop relies on the key coming first: when "PadA"
            // opens or closes the settings panel, it knows that the pointer press right behind it
            // is not a new tap.
            if (key == "Pointer") {
                // A is also a key of its own, ahead of its press ("PadA": the panels' confirm).
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A && down)
                    emit(InputEvent::Kind::KeyDown, {}, "PadA");
                padPointer(down);
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A && !down)
                    emit(InputEvent::Kind::KeyUp, {}, "PadA");
            } else if (!key.empty()) {
                emit(down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, key);
            }
            break;
        }
        default:
            break;
        }
    }
    // The stick moves the reticle by the time since the last pump (at most a tenth of a second).
    const Uint64 now = SDL_GetTicks64();
    // A 16 ms gap gives 0.016; a stall of 2 s gives 0.1, so the reticle does not leap across the
    // screen after a hitch.
    const float dt = d.lastPump == 0 ? 0.0f : std::min(static_cast<float>(now - d.lastPump) / 1000.0f, 0.1f);
    d.lastPump = now;
    // With no controller, or when Advance reports no movement, nothing is sent, so a resting stick
    // does not flood the sink.
    if (!d.controllers.empty() && d.reticle.Advance(d.stick, dt, d.Drawable()))
        emit(InputEvent::Kind::PointerMove, d.reticle.Position(d.Drawable()));
    return !quit_;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(impl_->window);
}

// For a usable area of 1366x768 the share is 1161.1 x 652.8; the height is tighter and allows a
// width of 1160.53, which gives 1160x652 after rounding down to even numbers.
glm::ivec2 FitWindowToDisplay(glm::ivec2 usable) {
    constexpr float kShare = 0.85f;
    const float w = std::max(static_cast<float>(usable.x) * kShare, 0.0f);
    const float h = std::max(static_cast<float>(usable.y) * kShare, 0.0f);
    // The widest 16:9 box in that share of the area.
    float width = std::min(w, h * 16.0f / 9.0f);
    // The floor is applied before the height is derived, so the 16:9 shape holds there too: an
    // empty or negative area gives 320x180.
    width = std::max(width, 320.0f);
    const auto even = [](float v) { return static_cast<int>(v / 2.0f) * 2; };
    return {even(width), even(width * 9.0f / 16.0f)};
}

// Asks SDL rather than remembering the last request, so a refused switch is not reported as done.
bool Window::Fullscreen() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// The same pixels ToScreen produces: WindowLoop hands this size to Input each step, so pointer
// positions and the layout agree.
glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

// The window stays owned by this object: callers may draw with it but must not destroy it, and the
// pointer is dead once the Window is gone. The same holds for glContext.
void* Window::nativeWindow() const {
    return impl_->window;
}

void* Window::glContext() const {
    return impl_->context;
}

// In window points, the unit of SDL's mouse positions; do not mix it with the pixel positions in
// InputEvent.
glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {w, h};
}

} // namespace engine

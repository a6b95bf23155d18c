#pragma once
// The SDL2 window with its OpenGL 3.3 core context, and the event pump that turns SDL's mouse,
// touch, keyboard and game-controller events into the engine's input events. Only windowed runs
// open one; headless runs never touch SDL video or GL.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"

namespace engine {

struct WindowSettings {
    std::string title = "Prism Gun";
    int width = 1280; ///< in window points (pixels unless the display scales)
    int height = 720;
    bool resizable = true;
    bool highDpi = true;
    bool vsync = true;
    bool hidden = false; ///< for tools that only read pixels back
    /// Size the window from the display instead (FitWindowToDisplay), width and height unused.
    bool fitDisplay = false;
    /// Open over the whole display (desktop fullscreen: no mode change).
    bool fullscreen = false;
};

/// The size a window opens at on a display whose usable area (without panels and docks) is
/// `usable` points: 16:9, about 85 % of that area's width or height, whichever is tighter, in
/// even numbers; never below 320x180.
glm::ivec2 FitWindowToDisplay(glm::ivec2 usable);

class Window {
public:
    /// Opens the window and makes its GL context current. Null, with one log line saying why,
    /// when there is no display or no OpenGL 3.3 core.
    static std::unique_ptr<Window> Create(const WindowSettings& settings = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    using EventSink = std::function<void(const InputEvent&)>;
    /// Sees every SDL event (as a `const SDL_Event*`) before it becomes input; true keeps it from
    /// the game. A request to close the window always goes through.
    using EventFilter = std::function<bool(const void* sdlEvent)>;
    void SetEventFilter(EventFilter filter) { filter_ = std::move(filter); }
    /// The SDL_Window* and SDL_GLContext, for code that draws with SDL itself (the inspector).
    void* nativeWindow() const;
    void* glContext() const;
    /// Handles every pending SDL event; input goes to `sink` with positions in drawable pixels,
    /// origin at the bottom-left. Returns false once the user asked to close the window.
    bool PumpEvents(const EventSink& sink);
    /// Presents the back buffer.
    void SwapBuffers();
    /// Whether the window's picture may have been lost (uncovered, shown again, resized) since
    /// the last call, so the next frame must be drawn even if it shows the same.
    bool TakeExposed() { return std::exchange(exposed_, false); }
    /// Size in GL pixels (larger than Size() on high-DPI displays).
    glm::ivec2 DrawableSize() const;
    glm::ivec2 Size() const;
    bool QuitRequested() const { return quit_; }
    void SetVsync(bool on);
    /// Desktop fullscreen on or off (the window keeps its size to go back to).
    void SetFullscreen(bool on);
    bool Fullscreen() const;
    /// The refresh rate of the window's display in Hz, 0 when the display does not say.
    int RefreshRate() const;
    /// Number of game controllers open now (their rumble carries the haptic pulse).
    int ControllerCount() const;

    /// Maps a controller button to the key or pointer event it stands for ("" when unused): A
    /// presses at the reticle (reported as "Pointer"; the right trigger does the same) and is the
    /// key "PadA" too (down before its press, up after its release), B is
    /// "PadB", Y "PadY", Start "PadStart", Back "Escape", the shoulders "PadLB" and "PadRB", the d-pad
    /// "PadLeft", "PadRight", "PadUp" and "PadDown".
    static std::string ControllerButtonKey(int sdlButton);
    /// Where the controller's reticle is, in drawable pixels from the bottom-left, while a
    /// controller is plugged in and aiming (from its first move or press until the mouse or a
    /// finger takes over).
    std::optional<glm::vec2> Reticle() const;

private:
    Window();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool quit_ = false;
    bool exposed_ = true;
    EventFilter filter_;
};

} // namespace engine

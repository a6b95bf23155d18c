#pragma once
// Something the window shows over the game and that sees the window's events before the game does
// (the inspector, which lives outside the engine library). The platform layer knows only this
// interface; an app that links an overlay installs its factory before the window opens.
#include <memory>

union SDL_Event;

namespace engine {

class Window;
class World;

class WindowOverlay {
public:
    virtual ~WindowOverlay() = default;
    /// One SDL event, before the game sees it. True when the overlay used it: the game never sees it.
    virtual bool OnEvent(const SDL_Event& event) = 0;
    /// The game time the coming frame advances by for `dt` seconds of real time; 0 holds the game
    /// (the scene is drawn as it stands).
    virtual float FrameDelta(float dt) { return dt; }
    /// Around the World's frame (the overlay may time it).
    virtual void BeforeFrame() {}
    virtual void AfterFrame() {}
    /// Draws over the frame just drawn, before it is shown (and before a screenshot is taken).
    virtual void Draw() = 0;
    /// Whether Draw() draws anything now; while it does, every frame is drawn and shown.
    virtual bool Showing() const { return true; }
};

using WindowOverlayFactory = std::unique_ptr<WindowOverlay> (*)(Window& window, World& world);
/// The factory every window loop calls once its window and renderer are up (null: no overlay).
void SetWindowOverlayFactory(WindowOverlayFactory factory);
WindowOverlayFactory GetWindowOverlayFactory();

} // namespace engine

#pragma once
// The game in a window, one iteration at a time: events in (through WindowControls), a frame of
// the World (or, while paused, the last scene drawn again under a "Paused" line), a screenshot
// when asked, the swap. The window runner loops Step(); tests step it themselves under Xvfb.
// The loop also holds the audio device open (engine/audio) and shows "Sound off" or "Sound on"
// for a moment when M is pressed.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/input/WindowControls.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/SettingsPanel.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOverlay.h"
#include "engine/render/Renderer.h"

namespace engine {

class World;

/// The pause screen's band and lines ("Paused" and how to go on) for a screen of that size, in
/// proportion to its shorter side; the hint in two lines where one would not fit across.
void AppendPauseLines(std::vector<UiCommand>& out, Vec2 screen);

class WindowLoop {
public:
    /// Opens the window and the renderer and attaches it to the render system. Null, with a log
    /// line, when there is no display or no OpenGL 3.3. `options` must outlive the loop.
    static std::unique_ptr<WindowLoop> Create(World& world, RunOptions& options);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    /// One iteration. False once the run is over (window closed, Escape twice, a limit reached,
    /// a script's quit, afterFrame said stop). With options.screenshot set, the last frame of a
    /// run that ends by a limit, a quit step or afterFrame is written there.
    bool Step();
    int exitCode() const { return exitCode_; }
    bool paused() const { return controls_.paused(); }

    /// Where F12 pictures go (default: the working directory).
    void SetScreenshotDir(std::filesystem::path dir) { shotDir_ = std::move(dir); }
    /// The path of the last F12 picture written (empty before the first).
    const std::filesystem::path& lastScreenshot() const { return lastShot_; }

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    /// The overlay the installed factory made, or null.
    WindowOverlay* overlay() { return overlay_.get(); }
    const SettingsPanel& settingsPanel() const { return panel_; }

    /// Where the pause screen's "Settings" button is, and the start screen's (while the game
    /// offers it), on a screen of that size.
    static ui::Rect PauseSettingsButton(Vec2 screen);
    static ui::Rect CornerSettingsButton(Vec2 screen);

private:
    WindowLoop(World& world, RunOptions& options);
    void HandleEvent(const InputEvent& e);
    void DrawPaused(bool veiled);
    void ToggleMute();
    /// The settings panel's share of the events: true when it took this one.
    bool SettingsEvent(const InputEvent& e);
    void OpenSettings(bool fromPause, bool padPressFollows);

    World& world_;
    RunOptions& options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<WindowOverlay> overlay_; // drawn over the game; sees events first
    WindowControls controls_;
    FramePacer pacer_;
    double cap_ = 0.0; // frames per second, 0: none
    std::optional<ScriptPlayer> player_;
    std::optional<ReplayPlayer> replay_;
    std::filesystem::path shotDir_ = ".";
    std::filesystem::path lastShot_;
    int shotCounter_ = 1;
    bool shotRequested_ = false;
    bool quit_ = false;
    bool shotMode_ = false;
    bool pipelineWanted_ = false; // a played window on a CPU rasterizer
    bool pipelined_ = false;
    long long frames_ = 0;
    double lastClock_ = -1.0;
    double replayClock_ = -1.0;   // when the last replayed frame started
    double muteNoteUntil_ = -1.0; // wall clock
    int muteNoteDrawer_ = 0;
    int settingsListener_ = 0;
    SettingsPanel panel_;
    bool panelFromPause_ = false;
    std::string swallowKeyUp_;      // the release of the press that closed the panel
    bool swallowPointerUp_ = false; // the same for a pointer
    bool dropPadPress_ = false;     // the press at the reticle of the A that closed the panel
    double frameMs_ = 0.0;          // smoothed wall-clock time between iterations
    double lastStepClock_ = -1.0;
    int exitCode_ = 0;
    std::vector<double> frameTimes_; // with options.frameStats: each iteration's work, printed at the end
    /// With options.frameTimesFile: the game frame each iteration ended at and its work in ms.
    std::vector<std::pair<long long, double>> frameLog_;
};

} // namespace engine

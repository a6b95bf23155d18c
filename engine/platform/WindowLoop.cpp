#include "engine/platform/WindowLoop.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include <spdlog/fmt/fmt.h>

#include "engine/audio/Audio.h"
#include "engine/headless/FrameTimes.h"
#include "engine/headless/Replay.h"
#include "engine/headless/Trace.h"
#include "engine/object/World.h"
#include "engine/render/Allocator.h"
#include "engine/render/Font.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/FileWrite.h"
#include "engine/services/Log.h"
#include "engine/time/FrameRate.h"
#include "engine/time/FrameSteps.h"

namespace engine {

namespace {
WindowOverlayFactory g_overlayFactory = nullptr;
constexpr double kMuteNoteSeconds = 1.5;
// The 3D scene's share of the window's width and height on a CPU rasterizer.
constexpr float kSoftwareSceneScale = 0.5f;

double ClockSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void AppendCentredText(std::vector<UiCommand>& out, const std::string& text, float pixelSize,
                       glm::vec2 centre, glm::vec4 color) {
    const auto font = Font::Default();
    const float width = font ? font->MeasureText(text, pixelSize) : 0.0f;
    UiText t;
    t.position = {centre.x - 0.5f * width, centre.y};
    t.pixelSize = pixelSize;
    t.color = color;
    t.text = text;
    t.font = font;
    out.push_back(std::move(t));
}
/// A short line in the lower right corner on a dark band, readable over the sky: a place of its
/// own, clear of the game's top line and its colour buttons (lower left), at the UI's scale.
void AppendNote(std::vector<UiCommand>& out, const std::string& text, Vec2 screen) {
    const float unit = std::min(screen.x, screen.y);
    const float size = 0.04f * unit;
    const float margin = 0.025f * unit;
    const auto font = Font::Default();
    const float width = font ? font->MeasureText(text, size) : 0.0f;
    UiRect band;
    band.size = {width + size * 1.2f, size * 1.5f};
    band.min = {screen.x - margin - band.size.x, margin};
    band.color = {0.0f, 0.0f, 0.0f, 0.5f};
    out.push_back(band);
    AppendCentredText(out, text, size, {band.min.x + 0.5f * band.size.x, band.min.y + size * 0.45f},
                      {1.0f, 1.0f, 1.0f, 1.0f});
}
/// The controller's reticle: four bars round a gap, white on a dark edge, readable on sky and ground.
void AppendReticle(std::vector<UiCommand>& out, Vec2 at, Vec2 screen) {
    const float s = std::max(0.5f, std::min(screen.x, screen.y) / 720.0f);
    const float gap = 7.0f * s, len = 14.0f * s, w = 3.0f * s, edge = 1.5f * s;
    for (int pass = 0; pass < 2; ++pass) {
        const float grow = pass == 0 ? edge : 0.0f;
        const glm::vec4 color = pass == 0 ? glm::vec4(0.0f, 0.0f, 0.0f, 0.7f) : glm::vec4(1.0f);
        const Vec2 bars[4][2] = {{{gap, -w * 0.5f}, {len, w}},
                                 {{-gap - len, -w * 0.5f}, {len, w}},
                                 {{-w * 0.5f, gap}, {w, len}},
                                 {{-w * 0.5f, -gap - len}, {w, len}}};
        for (const auto& bar : bars) {
            UiRect r;
            r.min = at + bar[0] - Vec2(grow);
            r.size = bar[1] + Vec2(2.0f * grow);
            r.color = color;
            out.push_back(r);
        }
    }
}
} // namespace

void AppendPauseLines(std::vector<UiCommand>& out, Vec2 screen) {
    // In proportion to the shorter side (as the UI is), and the hint in two lines when one would
    // not fit the width.
    const float scale = std::max(0.5f, std::min(screen.x, screen.y) / 720.0f);
    const float hintSize = 28.0f * scale;
    const auto font = Font::Default();
    const std::string hint = "Escape: quit    any other key or a click: play on";
    const bool split = font && font->MeasureText(hint, hintSize) > screen.x * 0.94f;
    UiRect band; // darker still behind the lines, so they read over any UI below
    band.min = {0.0f, screen.y * 0.5f - (split ? 140.0f : 110.0f) * scale};
    band.size = {screen.x, (split ? 250.0f : 220.0f) * scale};
    band.color = {0.0f, 0.0f, 0.0f, 0.5f};
    out.push_back(band);
    AppendCentredText(out, "Paused", 96.0f * scale, {screen.x * 0.5f, screen.y * 0.5f},
                      {1.0f, 1.0f, 1.0f, 1.0f});
    const glm::vec4 grey{0.92f, 0.92f, 0.92f, 1.0f};
    if (!split) {
        AppendCentredText(out, hint, hintSize, {screen.x * 0.5f, screen.y * 0.5f - 70.0f * scale}, grey);
        return;
    }
    AppendCentredText(out, "Escape: quit", hintSize, {screen.x * 0.5f, screen.y * 0.5f - 70.0f * scale},
                      grey);
    AppendCentredText(out, "any other key or a click: play on", hintSize,
                      {screen.x * 0.5f, screen.y * 0.5f - 110.0f * scale}, grey);
}

void SetWindowOverlayFactory(WindowOverlayFactory factory) {
    g_overlayFactory = factory;
}

WindowOverlayFactory GetWindowOverlayFactory() {
    return g_overlayFactory;
}

WindowLoop::WindowLoop(World& world, RunOptions& options) : world_(world), options_(options) {}

ui::Rect WindowLoop::PauseSettingsButton(Vec2 screen) {
    // Scaled as the pause lines are, and below their band even when the hint takes two lines.
    const float scale = std::max(0.5f, std::min(screen.x, screen.y) / 720.0f);
    const Vec2 size(240.0f * scale, 56.0f * scale);
    const Vec2 centre(screen.x * 0.5f, screen.y * 0.5f - 185.0f * scale);
    return {centre - size * 0.5f, centre + size * 0.5f};
}

ui::Rect WindowLoop::CornerSettingsButton(Vec2 screen) {
    const float scale = std::max(0.6f, std::min(screen.x, screen.y) / 720.0f);
    const Vec2 size(150.0f * scale, 48.0f * scale);
    const float margin = 14.0f * scale;
    // Below the line along the top of the screen, at the right.
    const Vec2 max(screen.x - margin, screen.y - 70.0f * scale);
    return {max - size, max};
}

namespace {
void AppendButton(std::vector<UiCommand>& out, const ui::Rect& r, const std::string& text) {
    UiRect back;
    back.min = r.min;
    back.size = r.size();
    back.color = {0.1f, 0.11f, 0.15f, 0.85f};
    out.push_back(back);
    AppendCentredText(out, text, r.height() * 0.5f, {r.center().x, r.center().y - r.height() * 0.17f},
                      {1.0f, 1.0f, 1.0f, 1.0f});
}
} // namespace

WindowLoop::~WindowLoop() {
    if (settingsListener_ != 0)
        Settings::RemoveListener(settingsListener_);
    if (options_.frameStats)
        std::cout << FrameTimesLine(frameTimes_) << std::endl;
    if (!options_.frameTimesFile.empty()) {
        if (const std::string why = WriteFileWhole(options_.frameTimesFile, FrameTimesCsv(frameLog_));
            !why.empty())
            std::cerr << "prismgun: --frame-times " << options_.frameTimesFile
                      << ": cannot be written: " << why << "\n";
    }
    if (RenderSystem* rs = world_.GetSystem<RenderSystem>(); rs != nullptr && muteNoteDrawer_ != 0)
        rs->RemoveUiDrawer(muteNoteDrawer_);
    Audio::Close();
    RenderSystem::AttachRenderer(nullptr);
    overlay_.reset();
    renderer_.reset(); // GL objects go before the context
}

std::unique_ptr<WindowLoop> WindowLoop::Create(World& world, RunOptions& options) {
    TuneAllocatorForSoftwareGl();
    std::unique_ptr<WindowLoop> loop(new WindowLoop(world, options));
    WindowSettings ws;
    ws.width = static_cast<int>(options.size.x);
    ws.height = static_cast<int>(options.size.y);
    ws.fitDisplay = options.fitDisplay;
    ws.fullscreen = options.fullscreen;
    loop->shotMode_ = !options.screenshot.empty();
    ws.vsync = !loop->shotMode_;
    if (options.replay != nullptr && options.trace != nullptr)
        options.trace->KeepMachineLines(false); // the replay says the recorded machine's lines
    const Log::MachineLines machine;            // what the window, the GL driver and the sound device say
    loop->window_ = Window::Create(ws);
    if (!loop->window_)
        return nullptr;
    loop->renderer_ = Renderer::Create();
    if (!loop->renderer_)
        return nullptr;
    RenderSystem::AttachRenderer(loop->renderer_.get());
    // On a CPU rasterizer the 3D scene of a played window is drawn at a lower resolution (the UI
    // stays sharp); pictures for --screenshot are drawn at full resolution everywhere.
    if (!loop->shotMode_ && loop->renderer_->SoftwareRasterizer()) {
        loop->pipelineWanted_ = true;
        loop->renderer_->SetSceneScale(kSoftwareSceneScale);
        loop->renderer_->SetBallMode(BallMode::FlatImpostorList);
        loop->renderer_->SetVertexThrift(true);
        Log::Info(fmt::format("software renderer: the scene is drawn at {:.0f}% of the window's resolution",
                              loop->renderer_->GetSceneScale() * 100.0f));
    }
    // Screenshot runs go as fast as they can; a played window keeps to the display's pace even
    // where the swap does not wait for it.
    loop->cap_ = loop->shotMode_ ? 0.0 : FrameRateCap(options.fps, loop->window_->RefreshRate());
    if (g_overlayFactory) {
        loop->overlay_ = g_overlayFactory(*loop->window_, world);
        if (WindowOverlay* overlay = loop->overlay_.get())
            loop->window_->SetEventFilter(
                [overlay](const void* e) { return overlay->OnEvent(*static_cast<const SDL_Event*>(e)); });
    }
    if (options.script)
        loop->player_.emplace(*options.script, options.trace, options.recorder, options.worldToScreen);
    if (options.replay != nullptr) {
        loop->replay_.emplace(*options.replay, options.trace);
        Input::SetScreenSize(options.replay->size);
    }
    Audio::Open();
    {
        Window* window = loop->window_.get();
        window->SetFullscreen(Settings::Current().fullscreen);
        loop->settingsListener_ =
            Settings::AddListener([window](const Settings& s) { window->SetFullscreen(s.fullscreen); });
    }
    if (RenderSystem* rs = world.GetSystem<RenderSystem>()) {
        WindowLoop* self = loop.get();
        loop->muteNoteDrawer_ = rs->AddUiDrawer(
            [self](std::vector<UiCommand>& out, Vec2 screen) {
                if (Settings::panelButtonOffered() && !self->controls_.paused())
                    AppendButton(out, CornerSettingsButton(screen), "Settings");
                if (Settings::Current().frameTime && self->frameMs_ > 0.0) {
                    const float size = std::max(14.0f, screen.y / 40.0f);
                    UiText t;
                    t.position = {size * 0.5f, size * 0.6f};
                    t.pixelSize = size;
                    t.text = fmt::format("{:.1f} ms", self->frameMs_);
                    t.font = Font::Default();
                    out.push_back(std::move(t));
                }
                if (const std::optional<glm::vec2> reticle = self->window_->Reticle())
                    AppendReticle(out, *reticle, screen);
                if (ClockSeconds() < self->muteNoteUntil_)
                    AppendNote(out, Audio::Muted() ? "Sound off" : "Sound on", screen);
            },
            1000);
    }
    return loop;
}

void WindowLoop::HandleEvent(const InputEvent& e) {
    if (replay_)
        return;                          // a replay plays its own inputs
    const Log::MachineLines game(false); // pause and quit lines are the session's
    if (SettingsEvent(e))
        return; // the settings panel's, not the game's
    if (options_.recorder != nullptr)
        options_.recorder->WindowInput(e); // recorded raw: a replay passes it through the same keys
    const WindowControls::Action action = controls_.Handle(e);
    if (const char* line = WindowControls::Announcement(action))
        Log::Info(line);
    switch (action) {
    case WindowControls::Action::Forward:
        // Straight into the queue: the recorder has it already (Input::Feed would note it again).
        if (Input* in = world_.GetSystem<Input>())
            in->Queue(e);
        break;
    case WindowControls::Action::Drop:
    case WindowControls::Action::Pause:
        break;
    case WindowControls::Action::Resume:
        lastClock_ = -1.0; // the pause is not game time
        break;
    case WindowControls::Action::Quit:
        quit_ = true;
        break;
    case WindowControls::Action::Screenshot:
        shotRequested_ = true;
        break;
    case WindowControls::Action::ToggleMute:
        ToggleMute();
        break;
    case WindowControls::Action::ToggleFullscreen: {
        // Through the settings, so the panel shows it and the next start keeps it.
        Settings s = Settings::Current();
        s.fullscreen = !window_->Fullscreen();
        Settings::Change(s);
        break;
    }
    }
}

void WindowLoop::OpenSettings(bool fromPause, bool padPressFollows) {
    panel_.Open(padPressFollows);
    panelFromPause_ = fromPause;
    controls_.SetPaused(true); // the game waits while the panel is up
    Log::Info("settings opened");
}

bool WindowLoop::SettingsEvent(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    const Vec2 screen = Input::screenSize();
    if (e.kind == Kind::KeyUp && !swallowKeyUp_.empty() && e.key == swallowKeyUp_) {
        swallowKeyUp_.clear();
        return true;
    }
    if (e.kind == Kind::PointerUp && swallowPointerUp_) {
        swallowPointerUp_ = false;
        return true;
    }
    if (panel_.open() && e.kind == Kind::KeyDown && (e.key == "F12" || e.key == "M"))
        return false; // pictures and mute work over the panel too
    if (panel_.open()) {
        panel_.Handle(e, screen);
        if (!panel_.open()) {
            Log::Info("settings closed");
            if (!panelFromPause_) {
                controls_.SetPaused(false);
                lastClock_ = -1.0;
            }
            if (e.kind == Kind::KeyDown)
                swallowKeyUp_ = e.key;
            if (e.kind == Kind::PointerDown)
                swallowPointerUp_ = true;
            dropPadPress_ = e.kind == Kind::KeyDown && e.key == "PadA"; // its press at the reticle follows
        }
        return true;
    }
    if (dropPadPress_ && (e.kind == Kind::PointerDown || e.kind == Kind::PointerUp)) {
        dropPadPress_ = e.kind == Kind::PointerDown;
        return true;
    }
    const bool paused = controls_.paused();
    const bool offered = !paused && Settings::panelButtonOffered();
    if (!paused && !offered)
        return false;
    bool open = false;
    if (e.kind == Kind::KeyDown && (e.key == "S" || e.key == "PadY")) {
        open = true;
        swallowKeyUp_ = e.key;
    } else if (e.kind == Kind::PointerDown) {
        const ui::Rect button = paused ? PauseSettingsButton(screen) : CornerSettingsButton(screen);
        open = button.Contains(e.pos);
        swallowPointerUp_ = open;
    } else if (e.kind == Kind::KeyDown && e.key == "PadA") {
        // A with the reticle on the button presses it (the press at the reticle follows).
        const std::optional<glm::vec2> at = window_->Reticle();
        const ui::Rect button = paused ? PauseSettingsButton(screen) : CornerSettingsButton(screen);
        open = at && button.Contains(Vec2(*at));
        if (open)
            swallowKeyUp_ = e.key;
    }
    if (open)
        OpenSettings(paused, e.kind == Kind::KeyDown && e.key == "PadA");
    return open;
}

void WindowLoop::ToggleMute() {
    WindowControls::ToggleSound();
    if (Settings::Current().mute != Audio::Muted()) { // the settings panel shows it, the next start keeps it
        Settings s = Settings::Current();
        s.mute = Audio::Muted();
        Settings::Change(s);
    }
    muteNoteUntil_ = ClockSeconds() + kMuteNoteSeconds;
}

void WindowLoop::DrawPaused(bool veiled) {
    // The scene as it stands, drawn again (the layout follows the window if it was resized), under
    // a dimming veil and the pause lines (or bare, while the overlay holds the game).
    RenderSystem* rs = world_.GetSystem<RenderSystem>();
    if (!rs)
        return;
    const Vec2 screen = Input::screenSize();
    RenderList list;
    rs->Gather(list, screen);
    if (panel_.open()) {
        panel_.Draw(list.ui, screen);
        rs->Present(list, screen);
        return;
    }
    if (!veiled) {
        rs->Present(list, screen);
        return;
    }
    UiRect veil;
    veil.size = screen;
    veil.color = {0.0f, 0.0f, 0.0f, 0.45f};
    list.ui.push_back(veil);
    AppendPauseLines(list.ui, screen);
    AppendButton(list.ui, PauseSettingsButton(screen), "Settings (S)");
    rs->Present(list, screen);
}

bool WindowLoop::Step() {
    const double began = ClockSeconds();
    if (lastStepClock_ >= 0.0) {
        const double ms = (began - lastStepClock_) * 1000.0;
        frameMs_ = frameMs_ <= 0.0 ? ms : frameMs_ * 0.9 + ms * 0.1;
    }
    lastStepClock_ = began;
    const bool open = [this] {
        const Log::MachineLines machine; // controllers coming and going
        return window_->PumpEvents([this](const InputEvent& e) { HandleEvent(e); });
    }();
    if (!open || quit_)
        return false;
    // Every iteration, so a resized window lays out its UI and aims its rays in the new size (a
    // replay sets the sizes it recorded).
    if (!replay_)
        Input::SetScreenSize(Vec2(window_->DrawableSize()));
    if (options_.recorder != nullptr)
        options_.recorder->Size(Input::screenSize());

    // Frames that show the last picture again are neither drawn nor presented, unless the window
    // lost its picture or one is to be saved. Pictures for --screenshot and frames under the
    // overlay are always drawn.
    RenderSystem* rs = world_.GetSystem<RenderSystem>();
    const bool overlaid = overlay_ && overlay_->Showing();
    // On a CPU rasterizer a frame's picture is finished and shown while the next frame is drawn
    // (see Renderer::SetPipeline), so the rasterizer's threads draw while the game runs. Not under
    // the overlay, which draws over the finished picture itself.
    const bool pipeline = pipelineWanted_ && !overlaid;
    if (pipeline != pipelined_) {
        if (!pipeline && renderer_->Held()) {
            renderer_->FinishHeld();
            window_->SwapBuffers();
        }
        renderer_->SetPipeline(pipeline ? std::function<void()>([this] { window_->SwapBuffers(); })
                                        : std::function<void()>());
        pipelined_ = pipeline;
    }
    if (rs) {
        rs->SetSkipUnchanged(!shotMode_ && !overlaid);
        if (window_->TakeExposed() || shotRequested_ || overlaid)
            rs->InvalidateFrame();
        rs->TakeDrawn();
    }

    bool done = false;
    bool held = false; // the overlay holds the game this iteration
    if (controls_.paused()) {
        DrawPaused(true);
        lastClock_ = -1.0;
    } else {
        const double now = ClockSeconds();
        // Real time: a slow frame runs as several game frames (see engine/time/FrameSteps.h).
        FrameSteps steps = SplitElapsed(lastClock_ < 0.0 ? 0.0 : now - lastClock_, options_.dt);
        lastClock_ = now;
        if (shotMode_ || player_)
            steps = FrameSteps{1, options_.dt}; // frames of fixed length: the same picture every run
        float dt = steps.dt;
        if (overlay_) {
            dt = overlay_->FrameDelta(dt);
            if (dt != steps.dt)
                steps.count = 1; // the overlay holds, steps or slows the game: one frame of its length
        }
        held = dt <= 0.0f;
        const std::optional<float> replayed = replay_ && !held ? replay_->Next() : std::nullopt;
        if (held) {
            DrawPaused(false);
        } else if (replay_ && !replayed) {
            done = true; // the replay is over: its last frame is the run's last picture
        } else {
            if (replayed) {
                dt = *replayed;
                steps.count = 1;
                // Shown at the pace it was played: a frame no sooner than its length after the last.
                const double wait = replayClock_ + dt - ClockSeconds();
                if (replayClock_ >= 0.0 && wait > 0.0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.1)));
                replayClock_ = ClockSeconds();
            }
            for (int i = 0; i < steps.count && !done; ++i) {
                const bool last = i + 1 == steps.count;
                if (!last)
                    RenderSystem::AttachRenderer(nullptr); // catching up: only the last frame is drawn
                if (player_)
                    player_->BeforeFrame(world_.time() + dt);
                if (overlay_)
                    overlay_->BeforeFrame();
                if (options_.recorder != nullptr)
                    options_.recorder->Frame(world_.frameCount() + 1, dt);
                world_.Frame(dt); // draws at its render step
                if (!last)
                    RenderSystem::AttachRenderer(renderer_.get());
                if (overlay_)
                    overlay_->AfterFrame();
                ++frames_;
                done = (options_.seconds >= 0.0 && world_.time() + 1e-9 >= options_.seconds) ||
                       (options_.frames >= 0 && frames_ >= options_.frames);
                if (!done && !last && options_.afterFrame && !options_.afterFrame())
                    done = true;
            }
        }
    }
    if (overlay_)
        overlay_->Draw();

    // A run that ends here (a limit, a script's quit, afterFrame) ends on this frame's picture.
    if (!done && !held && !controls_.paused()) {
        if (player_ && !player_->AfterFrame())
            done = true;
        else if (options_.afterFrame && !options_.afterFrame())
            done = true;
    }
    // A frame held back is finished and shown now when nothing newer was drawn (an idle screen
    // keeps its last picture), the run ends or the picture is to be saved; otherwise the next
    // frame's drawing shows it.
    bool present = !rs || rs->TakeDrawn() || overlaid || shotMode_;
    if (renderer_->Held()) {
        if (!present || done || shotRequested_) {
            renderer_->FinishHeld();
            present = true;
        } else {
            present = false;
        }
    }
    const Log::MachineLines machine; // screenshot files
    if (shotMode_ && done) {
        if (renderer_->SaveScreenshot(options_.screenshot))
            Log::Info(fmt::format("screenshot written: {}", options_.screenshot));
        else
            exitCode_ = 1;
    } else if (shotRequested_) {
        const std::filesystem::path path = NextScreenshotPath(shotDir_, shotCounter_);
        if (renderer_->SaveScreenshot(path.string())) {
            Log::Info(fmt::format("screenshot written: {}", path.string()));
            lastShot_ = path;
        }
    }
    shotRequested_ = false;
    if (present)
        window_->SwapBuffers();
    if (options_.frameStats)
        frameTimes_.push_back(ClockSeconds() - began);
    if (!options_.frameTimesFile.empty())
        frameLog_.emplace_back(world_.frameCount(), (ClockSeconds() - began) * 1000.0);
#ifndef __EMSCRIPTEN__ // in the browser the page's animation frames set the pace (BrowserLoop)
    if (!done && !shotMode_) {
        const ParticleSystem* particles = ParticleSystem::Current();
        const bool idle = DrawsAsIdle(controls_.paused(), FrameRate::idleScreen(),
                                      particles != nullptr && particles->liveCount() > 0);
        pacer_.SetRate(FrameRateFor(cap_, idle, FrameRate::kIdleScreenRate));
        const double sleep = pacer_.SleepAfterFrame(ClockSeconds());
        if (sleep > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
    }
#endif
    return !done;
}

} // namespace engine

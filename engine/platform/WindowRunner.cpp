// The game in a window: SDL events feed the input, the World runs frames of real time, the render
// system draws into the window. F12 writes a screenshot; --screenshot FILE --seconds S writes one
// after S game seconds (in frames of fixed length, so the picture is the same every run) and exits.
#include <chrono>
#include <ctime>
#include <optional>

#include <spdlog/fmt/fmt.h>

#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Allocator.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

std::string TimestampedShotName() {
    const std::time_t now = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "screenshot-%Y%m%d-%H%M%S.png", std::localtime(&now));
    return buf;
}

int RunWindow(World& world, RunOptions& options) {
    TuneAllocatorForSoftwareGl();
    WindowSettings ws;
    ws.width = static_cast<int>(options.size.x);
    ws.height = static_cast<int>(options.size.y);
    const bool shotMode = !options.screenshot.empty();
    ws.vsync = !shotMode;
    auto window = Window::Create(ws);
    if (!window)
        return 1;
    auto renderer = Renderer::Create();
    if (!renderer)
        return 1;
    RenderSystem::AttachRenderer(renderer.get());
    struct Detach {
        ~Detach() { RenderSystem::AttachRenderer(nullptr); }
    } detach;

    std::optional<ScriptPlayer> player;
    if (options.script)
        player.emplace(*options.script, options.trace);

    bool shotRequested = false;
    auto sink = [&](const InputEvent& e) {
        if (e.kind == InputEvent::Kind::KeyDown && e.key == "F12")
            shotRequested = true;
        Input::Feed(e);
    };

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long long frames = 0;
    int exitCode = 0;
    while (true) {
        if (!window->PumpEvents(sink))
            break;
        const glm::ivec2 size = window->DrawableSize();
        Input::SetScreenSize(Vec2(size));
        const auto now = Clock::now();
        // Real time, but never a jump of more than 0.1 s (a stall must not teleport the game).
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        if (shotMode || player)
            dt = options.dt;
        if (player)
            player->BeforeFrame(world.time() + dt);
        world.Frame(dt); // draws at its render step
        ++frames;
        const bool done = (options.seconds >= 0.0 && world.time() + 1e-9 >= options.seconds) ||
                          (options.frames >= 0 && frames >= options.frames);
        if (shotRequested || (shotMode && done)) {
            const std::string path = shotMode && done ? options.screenshot : TimestampedShotName();
            if (renderer->SaveScreenshot(path))
                Log::Info(fmt::format("screenshot written: {}", path));
            else if (shotMode)
                exitCode = 1;
            shotRequested = false;
        }
        window->SwapBuffers();
        if (done)
            break;
        if (player && !player->AfterFrame())
            break;
        if (options.afterFrame && !options.afterFrame())
            break;
    }
    return exitCode;
}

const bool g_registered = (SetWindowRunner(&RunWindow), true);

} // namespace

} // namespace engine

// A headless script read and played against the engine's sample scene, with dumps into a trace.
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/render/ScriptCamera.h"
#include "engine/resources/Limits.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Assets();
    std::string error;
    std::optional<engine::Script> script =
        engine::Script::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!script) {
        return 0;
    }
    for (const engine::ScriptStep& step : script->steps) {
        if (!(step.t >= 0.0 && step.t <= engine::limits::kMaxSeconds)) {
            std::abort(); // a step past the longest run was let through
        }
    }
    fuzz_support::ResetManagers();
    engine::World world;
    engine::Trace trace;
    // Limits far below the game's, so the cut dump, the end of dumps and the end of the trace are
    // all met by small inputs.
    constexpr std::size_t kTraceBytes = 16384;
    trace.SetLimits(2048, 8192, kTraceBytes);
    world.LoadScene(engine::Resources::SceneBuildIndex("Sample"), engine::LoadSceneMode::Single);
    engine::RunOptions options;
    options.script = std::move(script);
    options.trace = &trace;
    options.worldToScreen = &engine::MainCameraScreenPoint;
    options.frames = 30; // the steps' times are not the point; their actions are
    engine::RunHeadless(world, options);
    std::size_t bytes = 0;
    for (const std::string& line : trace.lines()) {
        bytes += line.size() + 1;
    }
    if (bytes > kTraceBytes) {
        std::abort(); // the trace outgrew its limit
    }
    fuzz_support::ResetManagers();
    return 0;
}

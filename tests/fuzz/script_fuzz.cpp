// A headless script read and played against the engine's sample scene, with dumps into a trace.
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Assets();
    std::string error;
    std::optional<engine::Script> script =
        engine::Script::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!script) {
        return 0;
    }
    fuzz_support::ResetManagers();
    engine::World world;
    engine::Trace trace;
    world.LoadScene(engine::Resources::SceneBuildIndex("Sample"), engine::LoadSceneMode::Single);
    engine::RunOptions options;
    options.script = std::move(script);
    options.trace = &trace;
    options.frames = 30; // the steps' times are not the point; their actions are
    engine::RunHeadless(world, options);
    fuzz_support::ResetManagers();
    return 0;
}

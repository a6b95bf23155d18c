// A replay read (whole, or cut off and played anyway) and, when it reads, played headless from the
// boot scene of the shipped assets, with its dumps into a trace.
#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Assets();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)engine::Replay::Parse(text, false, error);
    error.clear();
    std::optional<engine::Replay> replay = engine::Replay::Parse(text, true, error);
    if (!replay) {
        return 0;
    }
    (void)replay->Mismatch(); // reads the recorded asset paths
    fuzz_support::ResetManagers();
    {
        engine::World world;
        engine::Trace trace;
        if (engine::Boot(world)) {
            engine::RunOptions options;
            options.replay = &*replay;
            options.size = replay->size;
            options.trace = &trace;
            options.frames = 60; // a second of the game: the inputs are the point, not the length
            engine::RunHeadless(world, options);
        }
    }
    fuzz_support::ResetManagers();
    return 0;
}

// A replay read (whole, or cut off and played anyway) and, when it reads, played headless from the
// boot scene of the shipped assets, with its dumps into a trace.
#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Trace.h"
#include "engine/resources/Limits.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>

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
    // What a replay may ask before its first frame stays within the limits.
    if (replay->assets.size() > engine::limits::kMaxReplayAssets ||
        static_cast<long long>(replay->records.size()) > engine::limits::kMaxReplayFrames + 1) {
        std::abort();
    }
    for (const engine::ReplayRecord& r : replay->records) {
        if (r.items.size() > engine::limits::kMaxReplayInputsPerFrame) {
            std::abort();
        }
    }
    (void)replay->Mismatch(); // reads the recorded asset paths through the loader's checks
    fuzz_support::ResetManagers();
    {
        engine::World world;
        engine::Trace trace;
        trace.SetLimits(2048, 8192, 16384); // small, so the cuts are met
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

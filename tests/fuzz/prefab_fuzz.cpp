// A prefab file loaded as a template into a World, cloned, run for three frames and dumped.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteInput("Fuzz/Input.prefab.json", data, size);
    fuzz_support::ResetManagers();
    engine::World world;
    if (engine::GameObject tmpl = engine::Resources::LoadTemplate("Fuzz/Input")) {
        engine::Instantiate(tmpl);
        fuzz_support::FramesAndDump(world, 3);
    }
    fuzz_support::ResetManagers();
    return 0;
}

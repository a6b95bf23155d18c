// A scene file loaded from the build list, run for three frames and dumped.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool listed = [] {
        const std::uint8_t list[] = R"({"scenes": ["Fuzz"]})";
        fuzz_support::WriteInput("Scenes/BuildList.json", list, sizeof list - 1);
        return true;
    }();
    (void)listed;
    fuzz_support::WriteInput("Scenes/Fuzz.scene.json", data, size);
    fuzz_support::ResetManagers();
    engine::World world;
    if (world.LoadScene(0, engine::LoadSceneMode::Single)) {
        fuzz_support::FramesAndDump(world, 3);
    }
    fuzz_support::ResetManagers();
    return 0;
}

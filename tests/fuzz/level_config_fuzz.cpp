// The level configuration reader on any text.
#include "game/core/LevelConfigReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Assets(); // "LevelName" values are looked up as templates
    Model::LevelModel model;
    Model::ReadLevelModel(std::string(reinterpret_cast<const char*>(data), size), model);
    for (size_t i = 0; i < model.Levels.size(); ++i) {
        (void)Model::ParseLevelIndex(model.StartLevel, model.Levels.size());
        (void)Model::ParseGunColor(model.Levels[i].GunColor);
    }
    return 0;
}

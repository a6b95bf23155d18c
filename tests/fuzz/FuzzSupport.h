#pragma once
// What the fuzz targets share: quiet logs, a private copy of the assets to write inputs into, and a
// clean slate of the game's managers for every input.
#include "engine/headless/Dump.h"
#include "engine/object/World.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "game/core/SingleBase.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

/// A copy of the shipped assets in a folder of this process, made once; the resource root.
inline const std::filesystem::path& Assets() {
    static const std::filesystem::path root = [] {
        engine::Log::SetConsole(false);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("prismgun-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::copy(PRISMGUN_DEFAULT_ASSETS, dir, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir / "Fuzz");
        engine::Resources::SetRoot(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("prismgun-fuzz-" + std::to_string(::getpid())), ec);
        });
        return dir;
    }();
    return root;
}

/// Writes the input to a file under the asset copy.
inline void WriteInput(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    std::ofstream(Assets() / relative, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Runs frames, then dumps everything (as a script's dump would).
inline void FramesAndDump(engine::World& world, int frames) {
    for (int i = 0; i < frames; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    (void)engine::DumpTarget("/").dump();
}

/// The game's managers hold handles into the World of the previous input.
inline void ResetManagers() {
    Mgr::SingletonRegistry::ResetAllForTests();
}

} // namespace fuzz_support

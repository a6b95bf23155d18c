/*
 * Gives tests throw-away folders and points the engine's global resource root at one while a guard
 * object lives. Nested guards must end in reverse order, since each puts back the root it found.
 */
#include "tests/support/TempAssets.h"

#include "engine/resources/Resources.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test programs apart, the counter folders within one.
    root_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, which would end the program
    // from a destructor.
    std::filesystem::remove_all(root_, ec);
}

TempAssets::TempAssets() : previous_(engine::Resources::Root()) {
    engine::Resources::SetRoot(root());
}

TempAssets::~TempAssets() {
    // Runs before dir_ is destroyed, so the root never names a deleted folder.
    engine::Resources::SetRoot(previous_);
}

void TempAssets::Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path p = root() / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path RepoAssets() {
    if (const char* env = std::getenv("PRISMGUN_ASSETS"); env != nullptr && *env != '\0') {
        return env;
    }
    return PRISMGUN_DEFAULT_ASSETS;
}

} // namespace testing_support

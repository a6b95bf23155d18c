#pragma once
// A throw-away asset root for tests that need files of their own; points the resource root at
// it while it lives.
#include <filesystem>
#include <string>

namespace testing_support {

/// A fresh, empty folder of its own under the system's temporary folder, gone with everything in
/// it when this goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "prismgun-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    /// Writes `text` to root/relative (folders made as needed).
    void Write(const std::string& relative, const std::string& text) const;
    const std::filesystem::path& root() const { return dir_.root(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

/// The whole of a file, byte for byte; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);

/// The repository's assets folder (PRISMGUN_ASSETS or the built-in default).
std::filesystem::path RepoAssets();

} // namespace testing_support

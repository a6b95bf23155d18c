#pragma once
// Every file the game writes goes through here: whole or not at all. The bytes go to a temporary
// file beside the target ("<name>.part-<pid>", in the same folder so the rename never crosses a
// file system), are flushed and synced, and the temporary file is renamed over the target only
// when everything reached the disk. A failure leaves the target as it was and says why in words a
// player can act on ("the disk is full", "no such folder", "permission denied").
//
//   WriteFileWhole(path, bytes)      one call for a file made at once (a report, a picture, settings)
//   StreamedFile::Open(path, error)  a file that grows while the game runs (a replay, a trace): each
//                                    Append goes to the temporary file at once, so a killed process
//                                    leaves what it wrote there (TempPath() says where); Commit()
//                                    renames it into place at the end
//   ProbeWrite(path)                 whether a file could be written there, checked before a long run
//
// Which targets may be written at all (an input, an asset, a file of another kind) is the caller's
// decision; these functions only refuse to write over anything that is not a regular file.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The reason for a failed write, from an errno value: "the disk is full", "no such folder",
/// "permission denied", ... (never empty).
std::string WriteFailureText(int errnum);

/// Writes `bytes` to `path` through a temporary file and a rename. Empty on success, else the
/// reason; the target is then untouched and no temporary file is left.
std::string WriteFileWhole(const std::filesystem::path& path, std::string_view bytes);

/// Empty when a file could be made beside `path` now (its folder exists and takes files), else the
/// reason. Makes and removes a temporary file; the target is untouched.
std::string ProbeWrite(const std::filesystem::path& path);

/// A file written as the game goes and put in place at the end.
class StreamedFile {
public:
    /// Makes the temporary file beside `path`; null with `error` (the reason) when it cannot.
    static std::unique_ptr<StreamedFile> Open(const std::filesystem::path& path, std::string& error);
    /// Removes the temporary file unless Commit() ran (an unfinished file is not put in place).
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    /// Writes `bytes` to the temporary file at once (no buffer of ours in between). False once a
    /// write has failed; error() then says why and later appends do nothing.
    bool Append(std::string_view bytes);
    /// Syncs, closes and renames the temporary file onto the target. Empty on success, else the
    /// reason (the first failed append's, if any); the temporary file is then removed. Later calls
    /// give the same answer.
    std::string Commit();
    /// Leaves the temporary file where it is, unrenamed, and stops writing (for a session that is
    /// cut short on purpose and should keep what it wrote).
    void Keep();

    const std::filesystem::path& Path() const { return path_; }
    /// Where the bytes are until Commit().
    const std::filesystem::path& TempPath() const { return temp_; }
    /// The first failure, or empty.
    const std::string& error() const { return error_; }
    std::size_t bytesWritten() const { return written_; }

private:
    StreamedFile() = default;
    void Close();

    std::filesystem::path path_;
    std::filesystem::path temp_;
    std::string error_;
    std::size_t written_ = 0;
    int fd_ = -1;
    bool done_ = false;
    bool committed_ = false;
};

} // namespace engine

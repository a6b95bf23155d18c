#pragma once
// The files a run writes (--record, --trace, --report, --screenshot), checked before anything is
// played: an existing file is replaced only when it is one of the game's own of the same kind, and
// never when it lies in the asset folder, is one of the run's inputs or is another output of the
// same run. The writes themselves go through engine/services/FileWrite.
#include <filesystem>
#include <string>
#include <vector>

namespace app {

enum class OutputKind { Replay, Trace, Report, Picture, FrameTimes };

struct Output {
    std::string flag; ///< "--record"
    std::string path;
    OutputKind kind = OutputKind::Replay;
};

struct Input {
    std::string flag; ///< "--script"
    std::string path;
};

/// What kind of file of the game's `bytes` (the start of a file) are: true when they are `kind`.
bool LooksLike(OutputKind kind, const std::string& bytes);

/// Empty when every output may be written, else one line (without "prismgun: ") saying which may
/// not and why. Outputs with an empty path are not given and are skipped.
std::string CheckOutputs(const std::vector<Output>& outputs, const std::vector<Input>& inputs,
                         const std::filesystem::path& assetRoot);

} // namespace app

/*
 * Decides, before a run starts, whether each file it is asked to write may be created or replaced.
 * For one output after the other, the path is resolved and held against the asset folder, the
 * run's inputs and the outputs already accepted; then whatever lies at the path is examined, and
 * last a write is probed. An existing file is recognised by its first bytes, not by its name. The
 * first refusal ends the check and is returned as one line, so the order of the tests decides
 * which reason the player reads.
 */
#include "app/Outputs.h"

#include "engine/headless/FrameTimes.h"
#include "engine/services/FileWrite.h"

#include <spdlog/fmt/fmt.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

const char* KindName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Replay:
        return "a replay";
    case OutputKind::Trace:
        return "a trace";
    case OutputKind::Report:
        return "a play report";
    case OutputKind::Picture:
        return "a PNG picture";
    case OutputKind::FrameTimes:
        return "a list of frame times";
    }
    return "a file of the game's";
}

// The first bytes of a regular file, read without following a link or waiting on anything.
std::string Peek(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    char buf[512];
    // A play report is known by its title, so the title has to lie within these 512 bytes. A
    // failed read gives an empty string, which makes a file that has content look foreign.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The path made absolute with its folders' links resolved (the file itself may not exist).
fs::path Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    const fs::path dir = fs::weakly_canonical(abs.parent_path(), ec);
    // Only the folder part is resolved: the last name is put back as typed, so a link there keeps
    // its own name in the comparisons by path.
    return (ec ? abs.parent_path() : dir) / abs.filename();
}

bool Inside(const fs::path& file, const fs::path& folder) {
    std::string root = folder.native();
    // The closing slash keeps neighbours apart: with the folder /data/assets, the file
    // /data/assets2/run.json would otherwise match as a prefix.
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    return file.native().compare(0, root.size(), root) == 0;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    if (a == b) {
        return true;
    }
    std::error_code ec;
    // Two names can lead to one file through a hard link or a link, which only the file system can
    // tell. Files that do not exist yet are compared by path alone.
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// Why an existing `path` may not be replaced by an output of `kind`, or empty.
std::string CheckExisting(const fs::path& path, OutputKind kind) {
    struct stat st {};
    // lstat looks at the link itself; stat would report its target and the test for links below
    // would never match. When nothing can be examined there, the decision is left to the write
    // probe.
    if (::lstat(path.c_str(), &st) != 0) {
        return {};
    }
    if (S_ISLNK(st.st_mode)) {
        return "is a link; the game does not write through links (give the file itself)";
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        return "is a device, a pipe or a socket, not a file the game can write";
    }
    // An empty file holds nothing to lose, so it may be replaced by an output of any kind.
    if (st.st_size > 0 && !LooksLike(kind, Peek(path))) {
        return fmt::format("exists and is not {} the game wrote; it is not replaced", KindName(kind));
    }
    return {};
}

} // namespace

bool LooksLike(OutputKind kind, const std::string& bytes) {
    switch (kind) {
    case OutputKind::Replay:
        return bytes.starts_with("{\"format\":");
    case OutputKind::Trace:
        return bytes.starts_with("{\"frame\":") || bytes.starts_with("{\"data\":"); // keys sorted
    case OutputKind::Report:
        return bytes.starts_with("<!DOCTYPE html>") &&
               bytes.find("<title>Prism Gun play report</title>") != std::string::npos;
    case OutputKind::Picture:
        return bytes.starts_with("\x89PNG\r\n\x1a\n");
    case OutputKind::FrameTimes:
        return bytes.starts_with(engine::kFrameTimesHeader);
    }
    return false;
}

std::string CheckOutputs(const std::vector<Output>& outputs, const std::vector<Input>& inputs,
                         const fs::path& assetRoot) {
    std::error_code ec;
    // Resolved in the same way as the outputs' folders, since Inside() compares plain text and a
    // linked asset folder would otherwise not match.
    const fs::path root = fs::weakly_canonical(fs::absolute(assetRoot, ec), ec);
    std::vector<std::pair<const Output*, fs::path>> seen;
    for (const Output& out : outputs) {
        if (out.path.empty() || (out.kind == OutputKind::Trace && out.path == "-")) {
            continue; // "-": a trace on standard output
        }
        // Every problem names the flag and its file first.
        const auto problem = [&out](std::string_view what) {
            return fmt::format("{} {}: {}", out.flag, out.path, what);
        };
        const fs::path where = Resolved(out.path);
        if (Inside(where, root)) {
            return problem(
                fmt::format("is inside the asset folder {}; the game writes nothing there", root.string()));
        }
        for (const Input& in : inputs) {
            if (!in.path.empty() && SameFile(where, Resolved(in.path))) {
                return problem(fmt::format("is this run's own {} file", in.flag));
            }
        }
        // Each output meets only those accepted before it, so every pair is compared once and the
        // later flag is the one refused.
        for (const auto& [other, otherPath] : seen) {
            if (SameFile(where, otherPath)) {
                return problem(fmt::format("is also the file of {}; give each its own file", other->flag));
            }
        }
        if (std::string why = CheckExisting(out.path, out.kind); !why.empty()) {
            return problem(why);
        }
        if (std::string why = engine::ProbeWrite(out.path); !why.empty()) {
            return problem(fmt::format("cannot be written: {}", why));
        }
        // Keeps a pointer into `outputs`, which stays unchanged for the whole loop.
        seen.emplace_back(&out, where);
    }
    return {};
}

} // namespace app

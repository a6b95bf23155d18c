/*
 * Checks a file and its text before JSON is built from them. ReadFileCapped asks CheckReadableFile
 * first, then opens the file and reads it in chunks; CheckJsonNesting scans text without parsing
 * it, and ReadBoundedNumber tests single parsed values. File and nesting problems come back as
 * short texts without the file name, so the caller adds it. No state is kept between calls.
 */
#include "engine/resources/JsonText.h"

#include "engine/resources/Limits.h"

#include <spdlog/fmt/fmt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

std::string CheckReadableFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return errno == ENOENT ? "no such file" : "cannot be read";
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a folder, not a file";
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        return "is a pipe, not a file";
    }
    if (!S_ISREG(st.st_mode)) {
        return "is a device, not a file";
    }
    return {};
}

std::optional<std::string> ReadFileCapped(const std::filesystem::path& file, std::size_t maxBytes,
                                          std::string& error) {
    // Decided by type before opening: opening a pipe waits for a writer, a device may never end.
    if (error = CheckReadableFile(file); !error.empty()) {
        return std::nullopt;
    }
    // The path may name something else by now, so the type is checked again on the open
    // descriptor. O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        error = "cannot be read";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        error = fmt::format("larger than {} bytes", maxBytes);
        return std::nullopt;
    }
    std::string text;
    // Bounded by the check above, so a huge file cannot make this reserve more than maxBytes.
    text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            error = "cannot be read";
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd); // it grew while we read
            error = fmt::format("larger than {} bytes", maxBytes);
            return std::nullopt;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string CheckJsonNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is: in "a\"[" the inner quote
            // does not end the string, so the bracket is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 256 the 257th open bracket is refused. Whether closers match their
            // openers is left to the parser.
            if (++depth > limits::kMaxJsonDepth) {
                return fmt::format("arrays and objects nest deeper than {}", limits::kMaxJsonDepth);
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, double& out) {
    if (!j.is_number()) {
        return false;
    }
    const double v = j.get<double>();
    // NaN compares false with every bound, so the magnitude test alone would let it through. On
    // failure out keeps its old value.
    if (!std::isfinite(v) || std::fabs(v) > maxMagnitude) {
        return false;
    }
    out = v;
    return true;
}

bool ReadBoundedNumber(const nlohmann::json& j, double maxMagnitude, float& out) {
    double v = 0.0;
    if (!ReadBoundedNumber(j, maxMagnitude, v)) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

std::string BoundText(double maxMagnitude) {
    char buf[64];
    // Ten significant digits print 1e6 as 1000000, not in exponent form.
    std::snprintf(buf, sizeof buf, "a finite number within ±%.10g", maxMagnitude);
    return buf;
}

} // namespace engine

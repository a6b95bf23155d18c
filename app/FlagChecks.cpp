/*
 * Turns the text of a flag into a number within given bounds, and picks the folder the game reads
 * its assets from. The two readers work by elimination: std::from_chars has to use up the whole
 * text, then the value is held against its bounds, and `out` is written only at the very end. A
 * refused flag therefore leaves the caller's default as it was. The returned string is the message
 * to print, and an empty one means success.
 */
#include "app/FlagChecks.h"

#include "engine/resources/Resources.h"

#include <spdlog/fmt/fmt.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

std::string Shown(double v) {
    // Ten significant digits at most, so a bound of 0.1 reads as 0.1 and a huge one goes over to
    // an exponent; sign and exponent included, the text fits well within 32 characters.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string Quoted(const std::string& text) {
    // The text as typed, cut short: a flag value can be anything.
    return text.size() > 40 ? fmt::format("\"{}...\"", text.substr(0, 40)) : fmt::format("\"{}\"", text);
}

} // namespace

std::string ReadNumberFlag(std::string_view flag, const std::string& text, double min, double max,
                           double& out) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    const std::string range = fmt::format(" (from {} to {})", Shown(min), Shown(max));
    // from_chars stops at the first character it cannot use, so "12abc" leaves ptr at the "a" and
    // is refused here. "1e999" is consumed to its end and goes on to the range branch.
    if (text.empty() || ptr != end || ec == std::errc::invalid_argument) {
        return fmt::format("{}: {} is not a number", flag, Quoted(text));
    }
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double is no finite number; too small ("1e-400") is merely out of range.
        const double rounded = std::strtod(text.c_str(), nullptr);
        if (std::isinf(rounded)) {
            return fmt::format("{}: {} is not a finite number{}", flag, Quoted(text), range);
        }
        return fmt::format("{}: {} is out of range{}", flag, Quoted(text), range);
    }
    // from_chars accepts "nan" and "inf". NaN compares false with both bounds, so the test below
    // would let it through.
    if (!std::isfinite(v)) {
        return fmt::format("{}: {} is not a finite number{}", flag, Quoted(text), range);
    }
    if (v < min || v > max) {
        return fmt::format("{}: {} is out of range{}", flag, Quoted(text), range);
    }
    out = v;
    return {};
}

std::string ReadCountFlag(std::string_view flag, const std::string& text, long long min, long long max,
                          long long& out) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    const std::string range = fmt::format(" (from {} to {})", min, max);
    // "1.5" stops at the point and is refused here, while twenty nines are consumed whole and fail
    // as out of range below.
    if (text.empty() || ptr != end || ec == std::errc::invalid_argument) {
        return fmt::format("{}: {} is not a whole number", flag, Quoted(text));
    }
    if (ec == std::errc::result_out_of_range || v < min || v > max) {
        return fmt::format("{}: {} is out of range{}", flag, Quoted(text), range);
    }
    out = v;
    return {};
}

std::filesystem::path DefaultAssetFolder() {
    if (const char* env = std::getenv("PRISMGUN_ASSETS"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the executable or one level up (a build tree), or where the package puts them:
        // /usr/games/prismgun reads /usr/share/games/prismgun, wherever /usr is unpacked.
        const std::filesystem::path dir = exe.parent_path();
        for (const std::filesystem::path& assets : {dir / "assets", dir.parent_path() / "assets",
                                                    dir.parent_path() / "share" / "games" / "prismgun"}) {
            // The scene list marks a real asset folder, so an empty folder named assets is passed
            // over. With `ec` a failed lookup counts as no match instead of throwing.
            if (std::filesystem::is_regular_file(assets / "Scenes" / "BuildList.json", ec)) {
                return assets;
            }
        }
    }
    return engine::Resources::Root();
}

} // namespace app

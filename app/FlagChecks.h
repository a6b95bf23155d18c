#pragma once
// Checks of command-line values the flag parser only hands over as text: numbers must be finite
// and sane, and a refusal says what was wrong in our words (never a 300-digit range).
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

/// Reads `text` as a number from `min` to `max` into `out`. Empty when it is one, else the message
/// ("--seconds: \"abc\" is not a number").
std::string ReadNumberFlag(std::string_view flag, const std::string& text, double min, double max,
                           double& out);
/// The same for a whole number.
std::string ReadCountFlag(std::string_view flag, const std::string& text, long long min, long long max,
                          long long& out);

/// The asset folder when --assets is not given: PRISMGUN_ASSETS when set, else an "assets" folder
/// beside the executable or one level up (a moved tree finds its own), else the one it was built
/// from.
std::filesystem::path DefaultAssetFolder();

} // namespace app

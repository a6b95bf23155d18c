#pragma once
// The level check for people who edit levels: reads the configuration and every level template
// of the asset root, checks what the game's rules hang on (the entries of the configuration, the
// level's structure, its enemies' colours and places) and, optionally, plays each level headless
// twice: the autoplayer must win it and an idle player must lose it.
//
// One line per level: "Level2: ok (2 stages, 5 enemies: Red 3, Blue 2; won by the autoplayer in
// 24.1 s; lost when idle at 16.0 s)", or "Level2: " and the problems found, joined by "; ".
// Problems of the configuration itself come first, one line each.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Vantrok::GameLogic {

struct LevelCheckOptions {
    /// Play each level (autoplayer and idle). The structural checks always run.
    bool play = true;
    /// Game seconds the autoplayer has to win a level.
    double winLimit = 120.0;
    /// Game seconds within which an idle player must have lost a level.
    double idleLimit = 60.0;
    /// Called with each line as soon as it is known: the general problems, then each level's.
    std::function<void(const std::string& line)> onLine;
    /// Called before level `index` (of `count`) is checked.
    std::function<void(std::size_t index, std::size_t count)> onLevel;
};

struct LevelCheckLine {
    std::string level; ///< the configuration's "LevelName" (or "Levels[i]" when it has none)
    std::vector<std::string> problems;
    std::string summary; ///< what an ok line says inside its brackets
    bool ok() const { return problems.empty(); }
    std::string Text() const;
};

struct LevelCheckReport {
    /// Problems of the configuration and of the game scene, one line each.
    std::vector<std::string> general;
    std::vector<LevelCheckLine> levels;
    bool ok() const;
};

/// Checks the levels of the current asset root (engine::Resources::Root()). Makes and drops its
/// own Worlds; call it with no World current. Never throws on bad files: they become problems.
LevelCheckReport CheckLevels(const LevelCheckOptions& options = {});

/// Prints the report, each line as soon as its level is checked (and, for a long check, a progress
/// line on stderr every few seconds), and returns the exit code: 0 when every level is ok, 1
/// otherwise.
int RunLevelCheck(std::ostream& out, const LevelCheckOptions& options = {});

} // namespace Vantrok::GameLogic

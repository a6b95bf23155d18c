// Broken and hostile files and flags, given to the real executable (the sanitizer build): each ends
// with an exit code of 0 to 2, no signal and no sanitizer report, and says what was wrong in a line
// naming the file or flag.
#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::AssetCopy;

const std::string kGame = std::string(PRISMGUN_BINARY_DIR) + "/prismgun";

struct RunResult {
    int exitCode = -1; // -1: ended by a signal
    std::string output;
};

std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs `command` (already quoted) with stdout and stderr together; a run that does not end within
// two minutes is killed and counts as a signal.
RunResult RunGame(const std::string& command) {
    RunResult r;
    FILE* pipe = ::popen(("timeout -s KILL 120 sh -c " + ShellQuoted(command + " 2>&1")).c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        r.output.append(buf, n);
    }
    const int status = ::pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) < 124) {
        r.exitCode = WEXITSTATUS(status);
    }
    return r;
}

using testing_support::ReadAll;

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// ---- edits: from the shipped text of a file to the hostile one ----
using Edit = std::function<std::string(const std::string&)>;

/// Replaces the first `from`; a file that no longer holds it fails the case.
Edit Replace(std::string from, std::string to) {
    return [from, to](const std::string& text) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "the shipped file no longer holds " << from;
        return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
    };
}

Edit Whole(std::string text) {
    return [text](const std::string&) { return text; };
}

/// A node with `depth` nodes inside one another as its only content.
Edit NestedNodes(int depth) {
    return [depth](const std::string&) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += R"({"name": "N", "children": [)";
            close += "]}";
        }
        return R"({"name": "Deep", "children": [)" + open + close + "]}";
    };
}

void PutBigEndian32(std::string& bytes, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    }
}

/// Sets the length field of the first IDAT chunk.
Edit IdatLength(std::uint32_t length) {
    return [length](const std::string& png) {
        std::string out = png;
        const size_t idat = out.find("IDAT");
        EXPECT_NE(idat, std::string::npos);
        PutBigEndian32(out, idat - 4, length);
        return out;
    };
}

/// Puts an empty IDAT chunk before the first one.
Edit EmptyIdatFirst() {
    return [](const std::string& png) {
        const size_t idat = png.find("IDAT");
        EXPECT_NE(idat, std::string::npos);
        const std::string empty("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
        return png.substr(0, idat - 4) + empty + png.substr(idat - 4);
    };
}

/// Sets the width and height in the header chunk.
Edit PictureSize(std::uint32_t side) {
    return [side](const std::string& png) {
        std::string out = png;
        PutBigEndian32(out, 16, side);
        PutBigEndian32(out, 20, side);
        return out;
    };
}

struct HostileCase {
    const char* name;
    const char* file; // under the asset copy; "script.json" is the script handed over below
    Edit edit;
    std::vector<std::string> args; // "{script}" stands for the script's path
    const char* line;              // the line (or a part of it) that says what is wrong
    int exitCode;
    const char* env = ""; // in front of the command
};

TEST(HostileInputTest, EveryHostileFileAndFlagEndsCleanlyWithALineNamingIt) {
    const std::vector<std::string> play = {"--headless", "--frames", "30"};
    const std::vector<std::string> script = {"--headless", "--script", "{script}"};
    const HostileCase cases[] = {
        // Numbers beyond a double.
        {"script 1e400", "script.json", Whole("[1e400]"), script, "script.json: not usable JSON", 2},
        {"prefab 1e400", "Prefabs/Ball/RedBall.prefab.json", Replace("0.03", "1e400"), play,
         "Prefabs/Ball/RedBall.prefab.json: not usable JSON", 0},
        {"scene 1e400", "Scenes/Main.scene.json", Replace("0", "1e400"), play,
         "Scenes/Main.scene.json: not usable JSON", 0},
        {"build list 1e400", "Scenes/BuildList.json", Replace("{", R"({"x": 1e400, )"), play,
         "Scenes/BuildList.json: not usable JSON", 1},
        // Pictures the decoder must never see.
        {"IDAT claims 2 GiB", "Emoticon/0.png", IdatLength(0x80000000u), play,
         "Emoticon/0.png: broken PNG picture (chunk IDAT claims 2147483648 bytes", 0},
        {"empty IDAT", "Emoticon/0.png", EmptyIdatFirst(), play,
         "Emoticon/0.png: broken PNG picture (an empty IDAT chunk)", 0},
        {"100000x100000 picture", "Emoticon/0.png", PictureSize(100000), play,
         "Emoticon/0.png: picture too large (100000x100000", 0},
        // Nesting that would overflow the stack.
        {"prefab nodes 20000 deep", "Prefabs/Levels/Level1.prefab.json", NestedNodes(20000), play,
         "Prefabs/Levels/Level1.prefab.json: arrays and objects nest deeper than 256", 0},
        {"scene nodes 100 deep", "Scenes/Main.scene.json",
         Replace(R"("objects": [)", std::string(R"("objects": [)") + NestedNodes(100)("") + ","), play,
         "Scenes/Main.scene.json: node \"N\": nodes nest deeper than 64", 0},
        {"5000 children", "Prefabs/Levels/Level1.prefab.json",
         [](const std::string&) {
             std::string kids;
             for (int i = 0; i < 5000; ++i) {
                 kids += std::string(i == 0 ? "" : ",") + R"({"name": "K"})";
             }
             return R"({"name": "Wide", "children": [)" + kids + "]}";
         },
         play, "Prefabs/Levels/Level1.prefab.json: node \"Wide\": 5000 children, more than 4096", 0},
        {"prefab of 5 MiB", "Prefabs/Levels/Level1.prefab.json",
         [](const std::string& text) { return text + std::string(5u << 20, ' '); }, play,
         "Prefabs/Levels/Level1.prefab.json: larger than 4194304 bytes", 0},
        // A level that cannot be shown is passed over (this used to stop the game after level 1).
        {"second level not an object",
         "Config/LevelsConfig.json",
         Replace(R"({ "GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2" })", "42"),
         {"--headless", "--autoplay", "--levels", "2"},
         "Config/LevelsConfig: Levels[1] \"\" cannot be shown; skipped, Levels[2] is played",
         0},
        {"gun colour unknown", "Config/LevelsConfig.json", Replace("\"Red\"", "\"Purple\""), play,
         "\"Purple\" is not one of \"Red\", \"Blue\", \"Green\", \"Pink\" (letter case matters); the level "
         "is played and the gun keeps its colour",
         0},
        // Numbers that cannot be: infinities in templates and nodes.
        {"ball radius 1e39", "Prefabs/Ball/RedBall.prefab.json", Replace("0.03", "1e39"), play,
         "Prefabs/Ball/RedBall.prefab.json: node \"RedBall\" component SphereCollider: field \"radius\" must "
         "be a finite number within ±1000000",
         0},
        {"position 1e39", "Prefabs/Levels/Level1.prefab.json", Replace("0.0,", "1e39,"), play,
         "Prefabs/Levels/Level1.prefab.json: node \"Enemy1\": \"position\" must be an array of 3 numbers, "
         "each a finite number within ±100000",
         0},
        // Runs that never ended.
        {"script without quit", "script.json", Whole("[]"), script, "Scene \"Main\" loaded", 0},
        {"script /dev/zero",
         "",
         Whole(""),
         {"--headless", "--script", "/dev/zero"},
         "/dev/zero: is a device, not a file",
         2},
        {"--seconds nan",
         "",
         Whole(""),
         {"--headless", "--seconds", "nan"},
         "--seconds: \"nan\" is not a finite number",
         2},
        {"--seconds inf",
         "",
         Whole(""),
         {"--headless", "--seconds", "inf"},
         "--seconds: \"inf\" is not a finite number",
         2},
        {"--dt nan", "", Whole(""), {"--headless", "--dt", "nan"}, "--dt: \"nan\" is not a finite number", 2},
        {"--seconds -1",
         "",
         Whole(""),
         {"--headless", "--seconds", "-1"},
         "--seconds: \"-1\" is out of range (from 0.001 to 3600)",
         2},
        {"--seconds abc",
         "",
         Whole(""),
         {"--headless", "--seconds", "abc"},
         "--seconds: \"abc\" is not a number",
         2},
        {"--screenshot without an end",
         "",
         Whole(""),
         {"--screenshot", "shot.png"},
         "--screenshot needs an end to take the picture at",
         2},
        // Each says the real reason, not a neighbouring one.
        {"LevelsConfig too large",
         "Config/LevelsConfig.json",
         Whole(std::string(2u << 20, ' ')),
         {"--check-levels"},
         "Config/LevelsConfig: larger than 1048576 bytes; there are no levels",
         1},
        {"Main scene missing",
         "Scenes/Main.scene.json",
         Whole("{ nope"),
         {"--check-levels"},
         "the game scene has no player with a camera rig (Scenes/Main.scene.json: not valid JSON",
         1},
        {"prefab cycle", "Prefabs/Enemies/Enemy.prefab.json",
         Replace("\"children\": [",
                 "\"children\": [{\"name\": \"Loop\", \"prefab\": \"Prefabs/Enemies/Enemy\"}, "),
         play,
         "node \"Loop\": prefab \"Prefabs/Enemies/Enemy\" is an instance inside itself (a cycle of prefabs)",
         0},
        {"--seconds 1e-400",
         "",
         Whole(""),
         {"--headless", "--seconds", "1e-400"},
         "--seconds: \"1e-400\" is out of range (from 0.001 to 3600)",
         2},
        {"--seconds empty",
         "",
         Whole(""),
         {"--headless", "--seconds", ""},
         "--seconds: \"\" is not a number",
         2},
        {"--volume empty",
         "",
         Whole(""),
         {"--headless", "--volume", ""},
         "--volume: \"\" is not a whole number",
         2},
        {"--scene 99999999",
         "",
         Whole(""),
         {"--headless", "--scene", "99999999"},
         "there is no scene \"99999999\" in Scenes/BuildList",
         2},
        {"--scene 0000001",
         "",
         Whole(""),
         {"--headless", "--frames", "2", "--scene", "0000001"},
         "Scene \"Main\" loaded (build index 1)",
         0},
        {"--inspector headless",
         "",
         Whole(""),
         {"--headless", "--inspector"},
         "--inspector needs a window (no --headless)",
         2},
        {"--fps headless",
         "",
         Whole(""),
         {"--headless", "--fps", "30"},
         "--fps caps a window's frame rate; with --headless the frame length is --dt",
         2},
        // A broken settings file never stops the game: a level is played (headless) and a window
        // runs, each on the defaults.
        {"settings not JSON",
         "script.json",
         Whole("{ \"colourAid\": "),
         {"--headless", "--autoplay", "--levels", "1", "--settings", "{script}"},
         "script.json: not valid JSON (",
         0},
        {"settings 10000 deep",
         "script.json",
         Whole(std::string(10000, '[') + std::string(10000, ']')),
         {"--seconds", "1", "--size", "320x180", "--settings", "{script}"},
         "the defaults are used",
         0,
         "ASAN_OPTIONS=detect_leaks=0"},
        // SDL falls back to a driver that shows nothing: say so rather than run blind.
        {"stale DISPLAY",
         "",
         Whole(""),
         {"--seconds", "1"},
         "window: the display \":4711\" cannot be opened",
         1,
         "env -u WAYLAND_DISPLAY DISPLAY=:4711 ASAN_OPTIONS=detect_leaks=0"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        AssetCopy assets;
        const fs::path scriptFile = assets.root() / "script.json";
        if (*c.file != '\0') {
            const fs::path file = c.file == std::string("script.json") ? scriptFile : assets.root() / c.file;
            WriteAll(file, c.edit(fs::exists(file) ? ReadAll(file) : std::string()));
        }
        std::string command = std::string(c.env) + " " + ShellQuoted(kGame) + " --assets " +
                              ShellQuoted(assets.root().string());
        for (const std::string& a : c.args) {
            command += " " + ShellQuoted(a == "{script}" ? scriptFile.string() : a);
        }
        const RunResult r = RunGame("cd " + ShellQuoted(assets.root().string()) + " && " + command);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << "no line \"" << c.line << "\" in\n"
                                                            << r.output;
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    }
}

// A face texture was named in dumps by its absolute file path: a copy of the assets elsewhere gave
// another trace.
TEST(HostileInputTest, TheSameScriptGivesTheSameTraceWhereverTheAssetsAre) {
    std::string traces[2];
    for (std::string& trace : traces) {
        AssetCopy assets;
        testing_support::TempDir out; // the game writes nothing into its asset folder
        const fs::path scriptFile = out.root() / "script.json";
        WriteAll(scriptFile, R"([{"t": 9, "dump": "/"}, {"t": 9, "quit": true}])");
        const fs::path traceFile = out.root() / "trace.jsonl";
        const RunResult r = RunGame(
            ShellQuoted(kGame) + " --headless --autoplay --assets " + ShellQuoted(assets.root().string()) +
            " --script " + ShellQuoted(scriptFile.string()) + " --trace " + ShellQuoted(traceFile.string()));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        trace = ReadAll(traceFile);
        // The autoplayer has hit an enemy by then: its face texture is in the dump.
        EXPECT_NE(trace.find("\"Emoticon/1\""), std::string::npos);
        EXPECT_EQ(trace.find(assets.root().string()), std::string::npos);
    }
    EXPECT_EQ(traces[0], traces[1]);
}

// The compiled-in asset folder is the source tree's; a game moved elsewhere finds the assets
// beside it first.
TEST(HostileInputTest, WithoutAssetsFlagTheFolderBesideTheExecutableIsUsed) {
    AssetCopy assets;
    const fs::path moved = fs::path(PRISMGUN_BINARY_DIR) / ("moved-" + std::to_string(::getpid()));
    fs::create_directories(moved);
    fs::copy(assets.root(), moved / "assets", fs::copy_options::recursive);
    WriteAll(moved / "assets/Config/LevelsConfig.json", "{ nope");
    std::error_code ec;
    fs::create_hard_link(kGame, moved / "prismgun", ec);
    if (ec) {
        fs::copy_file(kGame, moved / "prismgun");
    }
    const RunResult r = RunGame("env -u PRISMGUN_ASSETS " + ShellQuoted((moved / "prismgun").string()) +
                                " --headless --frames 2");
    fs::remove_all(moved);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Config/LevelsConfig: not JSON"), std::string::npos) << r.output;
}

} // namespace

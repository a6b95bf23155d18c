// The files the game writes and the work a small input can ask for, through the real executable
// (the sanitizer build): a file that is not the game's to replace is refused before anything is
// played, a write that fails says so in its exit code, and a runaway input ends within its time
// bound with one line saying why. The bounds are generous: a loaded two-core machine meets them.
#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::AssetCopy;
using testing_support::ReadAll;
using testing_support::TempDir;

// The path is only joined here. Game() quotes it before it reaches a shell, so a build folder with
// spaces in its name works.
const std::string kGame = std::string(PRISMGUN_BINARY_DIR) + "/prismgun";

struct RunResult {
    int exitCode = -1; // -1: killed (by its time bound) or ended by a signal
    std::string output;
    double seconds = 0.0;
};

// Makes one POSIX shell word of s. Inside single quotes only the quote itself is special, so each
// one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Game()
// quotes its whole command a second time, and each of the two shells takes off one layer.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the game with `args` (already quoted), stdout and stderr together, killed after `bound`
// seconds. `prefix` goes before the command in the shell (a ulimit).
RunResult Game(const std::string& args, int bound, const std::string& prefix = "") {
    // exec puts the game in the place of the inner shell, so timeout watches and kills the game
    // itself and gets its exit status. The prefix runs in that same shell first, so a ulimit set
    // there carries over to the game. Leak detection is off because a leak report at exit would
    // change the exit code the tests compare.
    const std::string inner =
        prefix + "ASAN_OPTIONS=detect_leaks=0 exec " + Quoted(kGame) + " " + args + " 2>&1";
    const std::string cmd = "timeout -s KILL " + std::to_string(bound) + " sh -c " + Quoted(inner);
    RunResult r;
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        // No shell could be started: the result keeps exit code -1 and an empty output.
        return r;
    }
    char buf[4096];
    // Drains the pipe to its end before pclose. A game with more to print than the pipe holds
    // would otherwise block on its write, while pclose waited for it to end.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        r.output.append(buf, n);
    }
    const int status = ::pclose(pipe);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // timeout keeps the codes from 124 up for itself: 124 for a timeout, 125 to 127 for a command
    // that could not be run, 128 plus the signal number for a killed one (137 for KILL). Those,
    // and a status that is itself a signal, leave exitCode at -1; the game's own codes must
    // therefore stay below 124.
    if (WIFEXITED(status) && WEXITSTATUS(status) < 124) {
        r.exitCode = WEXITSTATUS(status);
    }
    return r;
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends, and a game started on the next line reads the full text. The folder must exist
// already.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The names directly in dir, hidden ones too, without going into subfolders. A directory iterator
// promises no order, so they are sorted to compare equal to a written-out list, which must be in
// the same byte order.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// googletest builds a new fixture object for each test, so each has its own asset folder and
// output folder. That is what lets a test change a prefab or plant a link among the assets without
// the others seeing it.
class OutputsTest : public testing::Test {
protected:
    // Each output folder starts out holding script.json, so the folder listings in the tests have
    // to name it.
    void SetUp() override {
        script = out.root() / "script.json";
        WriteAll(script, R"([{"t": 0.5, "quit": true}])");
        a = " --assets " + Quoted(assets.root().string());
    }
    // A path in the output folder, unquoted. Command lines wrap it in Quoted(), while the expected
    // messages use it bare, because the game prints the path as it received it.
    std::string P(const std::string& name) const { return (out.root() / name).string(); }
    AssetCopy assets;
    TempDir out;
    fs::path script;
    // The end of each command line: it begins with a space, so it can be appended directly to the
    // arguments, and its path is already quoted.
    std::string a;
};

// One real run makes a replay and a trace, then files of other kinds are put beside them. The
// cases share this folder and run in order; afterwards the contents and the folder listing show
// whether a refused run touched anything.
TEST_F(OutputsTest, HostileOutputsAreRefusedBeforeTheRunAndNothingIsOverwritten) {
    // Files of each kind already there: the game's own, and a player's own.
    ASSERT_EQ(Game("--headless --frames 5 --record " + Quoted(P("old.json")) + " --trace " +
                       Quoted(P("old.jsonl")) + a,
                   120)
                  .exitCode,
              0);
    WriteAll(P("notes.txt"), "a player's notes");
    WriteAll(P("picture.png"), "not a picture");
    WriteAll(P("report.html"), "<!DOCTYPE html><title>someone else's page</title>");
    // Opening a FIFO waits for a process at the other end. None is there, so a game that opened
    // this one before checking its type would hang until its time bound killed it.
    ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0644), 0);
    // The link points at the player's notes, so a write through it would show up in the comparison
    // of notes.txt at the end.
    fs::create_symlink(P("notes.txt"), P("link.json"));
    const std::string asset = (assets.root() / "Config/LevelsConfig.json").string();
    const std::string assetBefore = ReadAll(asset);
    // Permission bits do not stop root; sysfs takes no new files from anyone.
    fs::create_directories(P("locked"));
    // Read and enter, but no write: the folder exists and can be searched, yet an ordinary user
    // cannot create a file in it.
    fs::permissions(P("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string noPermission = ::geteuid() == 0 ? "/sys/prismgun-trace.jsonl" : P("locked/t.jsonl");

    struct Case {
        std::string name;
        std::string args;
        std::string line; // the one line that says why
        int exitCode;
    };
    // The first two runs succeed and replace old.json and old.jsonl, and later cases depend on
    // those files: old.json serves both as the wrong kind of file for a trace and as a real replay
    // to play. The rest must end with exit code 2.
    const std::vector<Case> cases = {
        {"a replay the game wrote is replaced", "--headless --frames 5 --record " + Quoted(P("old.json")), "",
         0},
        {"a trace the game wrote is replaced", "--headless --frames 5 --trace " + Quoted(P("old.jsonl")), "",
         0},
        {"a player's file as --record", "--headless --frames 5 --record " + Quoted(P("notes.txt")),
         "--record " + P("notes.txt") + ": exists and is not a replay the game wrote; it is not replaced", 2},
        {"a replay as --trace", "--headless --frames 5 --trace " + Quoted(P("old.json")),
         "--trace " + P("old.json") + ": exists and is not a trace the game wrote", 2},
        {"someone else's page as --report",
         "--headless --autoplay --levels 1 --report " + Quoted(P("report.html")),
         "--report " + P("report.html") + ": exists and is not a play report the game wrote", 2},
        {"a file that is not a PNG as --screenshot", "--seconds 1 --screenshot " + Quoted(P("picture.png")),
         "--screenshot " + P("picture.png") + ": exists and is not a PNG picture the game wrote", 2},
        {"a player's file as --frame-times", "--seconds 1 --frame-times " + Quoted(P("notes.txt")),
         "--frame-times " + P("notes.txt") + ": exists and is not a list of frame times the game wrote", 2},
        {"an asset", "--headless --frames 5 --record " + Quoted(asset), ": is inside the asset folder", 2},
        {"a new file in the asset folder",
         "--headless --frames 5 --trace " + Quoted((assets.root() / "t.jsonl").string()),
         ": is inside the asset folder", 2},
        {"the run's own script",
         "--headless --script " + Quoted(script.string()) + " --trace " + Quoted(script.string()),
         "--trace " + script.string() + ": is this run's own --script file", 2},
        {"the run's own replay",
         "--headless --replay " + Quoted(P("old.json")) + " --trace " + Quoted(P("old.json")),
         "--trace " + P("old.json") + ": is this run's own --replay file", 2},
        {"the same path twice",
         "--headless --frames 5 --record " + Quoted(P("both")) + " --trace " + Quoted(P("both")),
         "--trace " + P("both") + ": is also the file of --record; give each its own file", 2},
        {"/dev/full", "--headless --frames 5 --trace /dev/full",
         "--trace /dev/full: is a device, a pipe or a socket, not a file the game can write", 2},
        {"a folder that does not exist", "--headless --frames 5 --record " + Quoted(P("no/such/r.json")),
         "--record " + P("no/such/r.json") + ": cannot be written: no such folder", 2},
        {"a report into a folder that does not exist: before any level is played",
         "--headless --autoplay --levels 10 --report /no/such/r.html",
         "--report /no/such/r.html: cannot be written: no such folder", 2},
        {"no permission", "--headless --frames 5 --trace " + Quoted(noPermission),
         "--trace " + noPermission + ": cannot be written: permission denied", 2},
        {"a FIFO as --record", "--headless --frames 5 --record " + Quoted(P("pipe")),
         "--record " + P("pipe") + ": is a device, a pipe or a socket", 2},
        {"a FIFO as --script", "--headless --script " + Quoted(P("pipe")),
         P("pipe") + ": is a pipe, not a file", 2},
        {"a link as --record", "--headless --frames 5 --record " + Quoted(P("link.json")),
         "--record " + P("link.json") + ": is a link; the game does not write through links", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Game(c.args + a, 120);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << "no line \"" << c.line << "\" in\n"
                                                            << r.output;
        // Time alone would not tell a refusal from a run of five frames, which is also quick, so
        // the output is searched for the word of a started game as well.
        if (c.exitCode == 2) {
            EXPECT_LT(r.seconds, 30.0) << "refused before the run";
            EXPECT_EQ(r.output.find("loaded"), std::string::npos) << "nothing was played:\n" << r.output;
        }
    }
    EXPECT_EQ(ReadAll(P("notes.txt")), "a player's notes");
    EXPECT_EQ(ReadAll(P("picture.png")), "not a picture");
    EXPECT_EQ(ReadAll(asset), assetBefore);
    EXPECT_EQ(ReadAll(script), R"([{"t": 0.5, "quit": true}])");
    EXPECT_TRUE(ReadAll(P("old.json")).starts_with("{\"format\":")) << "the replay is still a replay";
    // Neither output may have been opened before the two paths were compared, or an empty file
    // would be left here.
    EXPECT_FALSE(fs::exists(P("both")));
    fs::permissions(P("locked"), fs::perms::owner_all);
    // Besides what the test made itself, only the replay and the trace may be here. A temporary
    // file left beside its target by a run, refused or not, would add a name.
    EXPECT_EQ(Entries(out.root()),
              (std::vector<std::string>{"link.json", "locked", "notes.txt", "old.json", "old.jsonl",
                                        "picture.png", "pipe", "report.html", "script.json"}))
        << "no temporary file is left";
}

TEST_F(OutputsTest, TheWindowListsEveryFramesWorkWithTheGameFrameItEndedAt) {
    const RunResult r = Game("--seconds 1 --frame-stats --frame-times " + Quoted(P("f.csv")) + a, 120);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(ReadAll(P("f.csv")));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "frame,ms");
    // Starting from 0, the first row must name frame 1 or later. Gaps are allowed, since one
    // window frame may cover several game frames: 1, 3, 4 passes, while 3, 3 fails.
    long long last = 0;
    int rows = 0;
    while (std::getline(in, line)) {
        long long frame = 0;
        double ms = -1.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lf", &frame, &ms), 2) << line;
        EXPECT_GT(frame, last) << "each window frame ends at a later game frame";
        EXPECT_GE(ms, 0.0);
        last = frame;
        ++rows;
    }
    // The printed line counts the same frames.
    EXPECT_NE(r.output.find("frame times over " + std::to_string(rows) + " frames"), std::string::npos)
        << r.output;
    // Run again: a list the game wrote is replaced.
    EXPECT_EQ(Game("--seconds 0.2 --frame-times " + Quoted(P("f.csv")) + a, 120).exitCode, 0);
}

// A short run first leaves a complete trace, so the failing run has an old file to spare. That
// file must be byte for byte the same afterwards, with no partial one beside it.
TEST_F(OutputsTest, AWriteThatFailsMidRunSaysSoAndTheOldFileStays) {
    // A file size limit stands in for a full disk: the trace outgrows it part-way.
    ASSERT_EQ(Game("--headless --frames 5 --trace " + Quoted(P("t.jsonl")) + a, 120).exitCode, 0);
    const std::string before = ReadAll(P("t.jsonl"));
    // POSIX counts ulimit -f in blocks of 512 bytes, so 64 is 32768 bytes. Passing the limit
    // raises SIGXFSZ, which by default ends the process and would give -1 here; exit code 1 means
    // the game outlived it and reported the failed write. The limit holds for regular files, so
    // the message still gets through the pipe.
    const RunResult r =
        Game("--headless --autoplay --seconds 20 --trace " + Quoted(P("t.jsonl")) + a, 120, "ulimit -f 64; ");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("--trace " + P("t.jsonl") +
                            ": cannot be written: the file would be larger than this process may write"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(ReadAll(P("t.jsonl")), before);
    EXPECT_EQ(Entries(out.root()), (std::vector<std::string>{"script.json", "t.jsonl"}));
}

TEST_F(OutputsTest, AKilledRecordingLeavesAPlayableReplayWhereTheGameSaid) {
    // 200000 frames of 0.016667 s are about 3333 s of game time: under the 3600 s a run may ask
    // for, so it is accepted, but far more than is expected to finish in 8 s.
    const RunResult r = Game("--headless --autoplay --frames 200000 --record " + Quoted(P("k.json")) + a, 8);
    ASSERT_EQ(r.exitCode, -1) << "killed by its bound\n" << r.output;
    std::smatch m;
    // The temporary file's name is known only from this message. The pattern takes a run of
    // characters without spaces, so a temporary folder with a space in its path would not match.
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("recording into (\\S+); it becomes"))) << r.output;
    const std::string temp = m[1].str();
    EXPECT_EQ(fs::path(temp).parent_path(), out.root());
    EXPECT_FALSE(fs::exists(P("k.json")));
    ASSERT_TRUE(fs::exists(temp));
    // The same cut file is played twice: plain --replay refuses it and says where it ends, and
    // --replay-anyway plays what is there.
    const RunResult cut = Game("--headless --replay " + Quoted(temp) + a, 60);
    EXPECT_EQ(cut.exitCode, 2);
    EXPECT_NE(cut.output.find("cut off after"), std::string::npos) << cut.output;
    const RunResult played = Game("--headless --replay-anyway --replay " + Quoted(temp) + a, 300);
    EXPECT_EQ(played.exitCode, 0) << played.output;
}

// Small inputs that used to ask for minutes or gigabytes.
TEST_F(OutputsTest, RunawayInputsEndWithinSecondsWithOneLine) {
    // 2000 dumps of the whole tree, 0.01 s apart from 1.00 to 20.99 s, then the quit at 21 s. Each
    // dump ends in a comma, so the quit step has to come last to close the array properly.
    std::string storm = "[";
    for (int i = 0; i < 2000; ++i) {
        storm += "{\"t\": " + std::to_string(1.0 + i * 0.01) + ", \"dump\": \"/\"},";
    }
    storm += "{\"t\": 21, \"quit\": true}]";
    WriteAll(P("storm.json"), storm);
    WriteAll(P("late.json"), R"([{"t": 1e6, "quit": true}])");

    // A replay of this game, made longer than its limits allow.
    ASSERT_EQ(Game("--headless --frames 3 --record " + Quoted(P("r.json")) + a, 120).exitCode, 0);
    const std::string replay = ReadAll(P("r.json"));
    // The searched text is 12 characters long with its newline, so this is the start of the first
    // record's line. Text put in here must itself end in a comma and a newline for the recorded
    // lines to follow.
    const size_t records = replay.find("\"records\":[\n") + 12;
    std::string assetsRecords;
    for (int i = 0; i < 5000; ++i) {
        assetsRecords += "{\"asset\":\"Config/F" + std::to_string(i) + ".json\",\"fnv1a64\":\"0\"},\n";
    }
    WriteAll(P("assets.json"), replay.substr(0, records) + assetsRecords + replay.substr(records));
    // Here the recorded lines are dropped: one frame record with 1025 inputs, one over the limit
    // of 1024, takes their place, and the closing text ends the list and the document.
    std::string inputs = "{\"frame\":1,\"dt\":0.016,\"in\":[";
    for (int i = 0; i < 1025; ++i) {
        inputs += std::string(i > 0 ? "," : "") + "{\"move\":[1,2]}";
    }
    WriteAll(P("inputs.json"), replay.substr(0, records) + inputs + "]}\n],\"end\":{\"frames\":1}}\n");
    // An asset that is a device, behind a link inside the asset folder.
    fs::create_symlink("/dev/zero", assets.root() / "Config/Zero.json");
    // /dev/zero gives bytes without end, so a game that read this asset through to check it would
    // never finish.
    WriteAll(P("zero.json"), replay.substr(0, records) +
                                 "{\"asset\":\"Config/Zero.json\",\"fnv1a64\":\"0\"},\n" +
                                 replay.substr(records));

    {
        // This must come after the recording above, which needs the unchanged prefab. Every case
        // below then runs with the changed one.
        std::string prefab = ReadAll(assets.root() / "Prefabs/Enemies/Enemy.prefab.json");
        const size_t at = prefab.find("\"ballCount\": 3,");
        ASSERT_NE(at, std::string::npos);
        // 15 is the length of the text searched for, comma included; only its first occurrence is
        // replaced. The assertion before it stops the test if the prefab is ever written
        // differently.
        prefab.replace(at, 15, "\"ballCount\": 1000000,");
        WriteAll(assets.root() / "Prefabs/Enemies/Enemy.prefab.json", prefab);
    }

    struct Case {
        std::string name;
        std::string args;
        std::string line;
        int exitCode;
        int bound; // seconds
    };
    // Exit code 0 marks input the game limits and plays on with, 2 marks input it refuses, and 1
    // is the level check reporting a bad level. The 5000 added asset records stand before the real
    // ones, so the one that breaks the limit of 4096 is record 4097.
    const std::vector<Case> cases = {
        {"the dump storm",
         "--headless --script " + Quoted(P("storm.json")) + " --trace " + Quoted(P("storm.jsonl")),
         "the dumps of this trace reached their limit of 33554432 bytes", 0, 120},
        {"a step at 1e6 s", "--headless --script " + Quoted(P("late.json")),
         "step 1: \"t\" must be a number of seconds from 0 to 3600", 2, 30},
        {"a run of a billion frames", "--headless --frames 1000000000",
         "--frames: 1000000000 frames of 0.016667 s are more than 3600 seconds of game time", 2, 30},
        {"the 1e6 ball count in the game", "--headless --seconds 3",
         "ball count 1000000 is more than 200; no balls are made", 0, 120},
        {"the 1e6 ball count in the level check", "--check-levels", "ball count 1000000 is more than 200", 1,
         120},
        {"a replay of 5000 asset records", "--headless --replay " + Quoted(P("assets.json")),
         "record 4097: more than 4096 asset records", 2, 60},
        {"a replay of 1025 inputs in a frame", "--headless --replay " + Quoted(P("inputs.json")),
         "more than 1024 inputs in one frame", 2, 60},
        {"a replay whose asset is a device", "--headless --replay " + Quoted(P("zero.json")),
         "recorded with other assets: Config/Zero.json is a device, not a file", 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = Game(c.args + a, c.bound);
        // Only the first 4000 characters are shown, as a runaway input may also print without
        // measure.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output.substr(0, 4000);
        EXPECT_NE(r.output.find(c.line), std::string::npos) << "no line \"" << c.line << "\" in\n"
                                                            << r.output.substr(0, 4000);
        EXPECT_LT(r.seconds, c.bound);
    }
    // The dumps may take 33554432 bytes, which is 32 MiB; 40 MiB leaves 8 MiB for the trace's
    // other lines.
    EXPECT_LT(fs::file_size(P("storm.jsonl")), 40u << 20) << "the storm's trace is bounded";
}

} // namespace

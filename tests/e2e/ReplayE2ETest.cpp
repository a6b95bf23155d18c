// Sessions of the real game recorded and replayed: a window session (the autoplayer to a win, a
// pause, clicks and keys pushed through SDL, the sound switched off) replayed headless, a scripted headless
// session (colour keys, taps, dumps) replayed in the window, both to the same trace line for line; and the
// game itself run by its command line: a window run of --autoplay --seconds recorded and replayed
// headless gives an equal trace file, while an edited asset, a cut-off replay and frames out of
// order are refused in one line each. Window parts skip when no display can be opened.
#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/platform/WindowLoop.h"
#include "game/autoplay/AutoPlayer.h"
#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

using testing_support::ReadAll;

using testing_support::TempDir;

// Two levels; the second has blue and red enemies, so the gun changes colour.
constexpr const char* kTwoLevels = R"({"StartLevel": "1", "Levels": [
    {"GunColor": "Red", "LevelIndex": "1", "LevelName": "Level1"},
    {"GunColor": "Blue", "LevelIndex": "2", "LevelName": "Level2"}]})";

using testing_support::HaveDisplay;

int Count(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& l : lines) {
        n += l.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

engine::Replay LoadReplay(const std::filesystem::path& file) {
    std::string error;
    std::optional<engine::Replay> r = engine::Replay::Load(file.string(), false, error);
    EXPECT_TRUE(r) << error;
    return r ? std::move(*r) : engine::Replay{};
}

std::vector<std::string> ReplayHeadless(const std::filesystem::path& assets, const engine::Replay& replay) {
    engine::Trace trace;
    testing_support::GameSession game(assets);
    EXPECT_TRUE(game.booted());
    EXPECT_EQ(replay.Mismatch(), "") << "the same assets";
    engine::RunOptions options;
    options.replay = &replay;
    options.trace = &trace;
    EXPECT_EQ(engine::RunHeadless(game.world(), options), 0);
    return trace.lines();
}

void PushKey(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

void PushClick(int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

TEST(ReplayE2ETest, AWindowSessionWithAPauseReplaysHeadlessToTheSameTrace) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no display";
    }
    testing_support::AssetCopy assets;
    assets.Write("Config/LevelsConfig.json", kTwoLevels);
    TempDir dir;
    const std::filesystem::path file = dir.root() / "window.json";
    std::vector<std::string> recorded;
    {
        engine::Trace trace;
        std::string error;
        auto recorder = engine::ReplayRecorder::Open(file.string(), engine::Vec2(640, 360), error);
        ASSERT_TRUE(recorder) << error;
        testing_support::GameSession game(assets.root());
        ASSERT_TRUE(game.booted());
        game.world().CreateObject("AutoPlayer").AddComponent<Vantrok::GameLogic::AutoPlayer>();
        engine::RunOptions options;
        options.size = {640.0f, 360.0f};
        options.trace = &trace;
        options.recorder = recorder.get();
        auto loop = engine::WindowLoop::Create(game.world(), options);
        if (!loop) {
            GTEST_SKIP() << "no window or no OpenGL 3.3";
        }
        // Real frame lengths, a pause in the middle of the level, a click and colour keys of our own,
        // until the autoplayer has won the level (or a minute of game time). The moments follow the
        // game's clock, not a count of frames: on a busy machine a frame can hold a second of play.
        int pausedAt = -1, resumedAt = -1;
        bool ownInput = false;
        for (int i = 0; i < 100000 && game.world().time() < 60.0; ++i) {
            if (pausedAt < 0 && game.world().time() >= 1.0) {
                PushKey(SDLK_ESCAPE);
                pausedAt = i;
            } else if (pausedAt >= 0 && resumedAt < 0 && i == pausedAt + 20) {
                PushClick(320, 180); // resumes; the click itself does not reach the game
                resumedAt = i;
            } else if (resumedAt >= 0 && !ownInput && i == resumedAt + 5) {
                PushClick(300, 200); // a shot of our own
                PushKey(SDLK_2);
                PushKey(SDLK_1);
                PushKey(SDLK_m); // the sound off: a line about this machine, said again by the replay
                ownInput = true;
            }
            ASSERT_TRUE(loop->Step());
            if (Count(trace.lines(), "\"level_end\"") > 0) {
                break;
            }
        }
        PushKey(SDLK_ESCAPE); // a pause and a quit end the session
        PushKey(SDLK_ESCAPE);
        while (loop->Step()) {
        }
        recorded = trace.lines();
    }
    ASSERT_EQ(Count(recorded, "\"level_end\""), 1) << "the autoplayer won level 2";
    EXPECT_GT(Count(recorded, "\"colour\":\"Red\",\"first_hit\""), 0) << "red shots";
    EXPECT_GT(Count(recorded, "\"colour\":\"Blue\",\"first_hit\""), 0) << "blue shots";
    EXPECT_EQ(Count(recorded, "game paused"), 2);
    EXPECT_EQ(Count(recorded, "game resumed"), 1);
    EXPECT_EQ(Count(recorded, "quit from the pause"), 1);
    EXPECT_EQ(Count(recorded, "sound off"), 1);

    const engine::Replay replay = LoadReplay(file);
    EXPECT_TRUE(replay.complete);
    EXPECT_FALSE(replay.assets.empty()) << "the files read at the boot are in the replay";
    const std::vector<std::string> replayed = ReplayHeadless(assets.root(), replay);
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_EQ(replayed[i], recorded[i]) << "line " << i + 1;
    }
}

TEST(ReplayE2ETest, AScriptedHeadlessSessionReplaysInTheWindowToTheSameTrace) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no display";
    }
    // Level 2 (blue and red enemies, so the colour buttons show): start, colour keys, taps, dumps.
    testing_support::AssetCopy assets;
    assets.Write("Config/LevelsConfig.json", kTwoLevels);
    const char* script = R"([
        {"t": 0.5, "tap": [640, 360]},
        {"t": 1.0, "key": "1"}, {"t": 1.5, "tap": [640, 400]}, {"t": 1.8, "tap": [600, 380]},
        {"t": 2.0, "key": "2"}, {"t": 2.5, "tap": [680, 390]}, {"t": 2.6, "dump": "tag:Player"},
        {"t": 3.0, "down": [640, 380]}, {"t": 3.4, "up": [700, 380]}, {"t": 3.5, "dump": "/"}])";
    TempDir dir;
    const std::filesystem::path file = dir.root() / "headless.json";
    std::vector<std::string> recorded;
    {
        engine::Trace trace;
        std::string error;
        auto recorder = engine::ReplayRecorder::Open(file.string(), engine::Vec2(1280, 720), error);
        ASSERT_TRUE(recorder) << error;
        testing_support::GameSession game(assets.root());
        ASSERT_TRUE(game.booted());
        engine::RunOptions options;
        options.script = engine::Script::Parse(script, error);
        ASSERT_TRUE(options.script) << error;
        options.trace = &trace;
        options.recorder = recorder.get();
        options.seconds = 4.0;
        engine::RunHeadless(game.world(), options);
        recorded = trace.lines();
    }
    EXPECT_GE(Count(recorded, "\"shot\""), 3);
    EXPECT_EQ(Count(recorded, "\"type\":\"dump\""), 2);

    const engine::Replay replay = LoadReplay(file);
    std::vector<std::string> replayed;
    {
        engine::Trace trace;
        testing_support::GameSession game(assets.root());
        EXPECT_EQ(replay.Mismatch(), "") << "the same assets";
        engine::RunOptions options;
        options.replay = &replay;
        options.trace = &trace;
        auto loop = engine::WindowLoop::Create(game.world(), options);
        if (!loop) {
            GTEST_SKIP() << "no window or no OpenGL 3.3";
        }
        PushKey(SDLK_ESCAPE); // the window's own keys do nothing to a replay
        PushClick(10, 10);
        while (loop->Step()) {
        }
        replayed = trace.lines();
    }
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_EQ(replayed[i], recorded[i]) << "line " << i + 1;
    }
}

// The game's own command line, as a player and a tester use it.
class ReplayCommandLineTest : public testing::Test {
protected:
    struct Run {
        int code = 0;
        std::vector<std::string> errLines;
    };
    Run Game(const std::string& args) {
        const std::filesystem::path err = dir.root() / "stderr.txt";
        // Mesa keeps a few allocations for the life of the process: no leak report for them here.
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(PRISMGUN_BINARY_DIR) +
                                "/prismgun' " + args + " >/dev/null 2>'" + err.string() + "'";
        Run r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(ReadAll(err));
        for (std::string l; std::getline(lines, l);) {
            if (l.rfind("[", 0) != 0) { // the headless console's log lines start with [level]
                r.errLines.push_back(l);
            }
        }
        return r;
    }
    std::string Path(const char* name) const { return (dir.root() / name).string(); }
    TempDir dir;
};

TEST_F(ReplayCommandLineTest, AWindowAutoplayRecordedAndReplayedHeadlessGivesAnEqualTraceFile) {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no display";
    }
    const Run window =
        Game("--autoplay --seconds 3 --record " + Path("r.json") + " --trace " + Path("w.jsonl"));
    if (window.code != 0) {
        GTEST_SKIP() << "the window did not open";
    }
    const Run headless = Game("--headless --replay " + Path("r.json") + " --trace " + Path("h.jsonl"));
    ASSERT_EQ(headless.code, 0);
    const std::string w = ReadAll(Path("w.jsonl"));
    EXPECT_NE(w.find("\"shot\""), std::string::npos) << "the autoplayer fired within 3 s";
    EXPECT_TRUE(w == ReadAll(Path("h.jsonl"))) << "the traces differ";
}

TEST_F(ReplayCommandLineTest, EditedAssetsCutOffFilesAndFramesOutOfOrderAreRefusedInOneLine) {
    testing_support::AssetCopy assets;
    const std::string a = " --assets '" + assets.root().string() + "'";
    ASSERT_EQ(Game("--headless --frames 90 --autoplay --record " + Path("r.json") + a).code, 0);
    const std::string good = ReadAll(Path("r.json"));
    {
        std::ofstream(Path("cut.json"), std::ios::binary) << good.substr(0, good.size() * 2 / 3);
        std::string ooo = good;
        const size_t at = ooo.find("\"frame\":40,");
        ASSERT_NE(at, std::string::npos);
        ooo.replace(at, 11, "\"frame\":41,");
        std::ofstream(Path("ooo.json"), std::ios::binary) << ooo;
    }
    EXPECT_EQ(Game("--headless --replay " + Path("r.json") + a).code, 0) << "the unchanged replay plays";

    assets.Write("Config/LevelsConfig.json", ReadAll(assets.root() / "Config/LevelsConfig.json") + " ");
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"--replay " + Path("r.json") + a, "Config/LevelsConfig.json differs (--replay-anyway"},
        {"--replay " + Path("cut.json"), "cut off after"},
        {"--replay " + Path("ooo.json"), "the frames are out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run r = Game("--headless " + c.args);
        EXPECT_EQ(r.code, 2);
        ASSERT_EQ(r.errLines.size(), 1u);
        EXPECT_NE(r.errLines[0].find(c.says), std::string::npos) << r.errLines[0];
        EXPECT_EQ(r.errLines[0].rfind("prismgun: ", 0), 0u) << r.errLines[0];
    }
    // Asked to, the game plays the edited-assets and cut-off replays all the same.
    EXPECT_EQ(Game("--headless --replay-anyway --replay " + Path("r.json") + a).code, 0);
    EXPECT_EQ(Game("--headless --replay-anyway --replay " + Path("cut.json")).code, 0);
}

} // namespace

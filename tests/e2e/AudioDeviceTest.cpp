// The game in a window under Xvfb with SDL's disk audio driver, which writes the mixed stream to a
// file: after a shot the stream carries sound; muted (or at volume 0) it is silence, though the
// trace asks for the same sounds; with a driver that does not exist there is one warning and the
// game plays on. The game runs as its own process, as a player starts it. Skipped without a display.
#include "tests/support/LeakSuppressions.h"
#include "tests/support/TempAssets.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct GameRun {
    int exitCode = -1;
    std::string output;              // stdout and stderr
    std::vector<float> audio;        // what the disk driver wrote (mono float samples)
    std::vector<std::string> sounds; // the ids of the trace's sound events, in order
};

using testing_support::ReadAll;

class AudioDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveDisplay())
            GTEST_SKIP() << "no display";
        dir.Write("script.json", R"([{"t": 0.5, "tap": [160, 90]}, {"t": 1.0, "tap": [160, 100]},
                                    {"t": 2.0, "quit": true}])");
        dir.Write("lsan.supp", testing_support::kWindowLeakSuppressions);
    }

    /// Starts the game on the script: a tap to begin, a shot at 1 s, the end at 2 s.
    GameRun Run(const std::string& driver, const std::string& flags) {
        const auto root = dir.root();
        std::filesystem::remove(root / "audio.raw");
        std::ostringstream cmd;
        cmd << "SDL_AUDIODRIVER=" << driver << " SDL_DISKAUDIOFILE=" << root / "audio.raw"
            << " LSAN_OPTIONS=suppressions=" << root / "lsan.supp"
            << " " << PRISMGUN_BINARY_DIR << "/prismgun --size 320x180 --script " << root / "script.json"
            << " --trace " << root / "trace.jsonl"
            << " " << flags << " > " << root / "out.txt"
            << " 2>&1";
        GameRun run;
        const int status = std::system(cmd.str().c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadAll(root / "out.txt");
        const std::string raw = ReadAll(root / "audio.raw");
        run.audio.resize(raw.size() / sizeof(float));
        if (!run.audio.empty())
            std::memcpy(run.audio.data(), raw.data(), run.audio.size() * sizeof(float));
        std::ifstream trace(root / "trace.jsonl");
        for (std::string line; std::getline(trace, line);) {
            const auto r = nlohmann::json::parse(line);
            if (r["type"] == "event" && r["name"] == "sound")
                run.sounds.push_back(r["data"]["id"]);
        }
        return run;
    }

    testing_support::TempAssets dir;
};

float Peak(const std::vector<float>& s) {
    float p = 0.0f;
    for (float x : s)
        p = std::max(p, std::isfinite(x) ? std::abs(x) : 1e9f);
    return p;
}

TEST_F(AudioDeviceTest, AShotIsHeardMutedOrAtVolumeZeroNothingIsAndTheTraceIsTheSame) {
    const GameRun on = Run("disk", "");
    ASSERT_EQ(on.exitCode, 0) << on.output;
    ASSERT_GE(on.sounds.size(), 3u) << on.output;
    EXPECT_EQ(on.sounds[0], "start") << "the tap that begins the level";
    EXPECT_EQ(on.sounds[1], "shot");
    ASSERT_GT(on.audio.size(), 4410u) << "the driver wrote the stream";
    EXPECT_GT(Peak(on.audio), 0.2f) << "the shot is heard";
    EXPECT_LE(Peak(on.audio), 1.0f);
    EXPECT_EQ(on.output.find("no audio device"), std::string::npos) << on.output;

    struct Case {
        const char* flags;
    };
    for (const Case& c : {Case{"--mute"}, Case{"--volume 0"}}) {
        SCOPED_TRACE(c.flags);
        const GameRun quiet = Run("disk", c.flags);
        ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
        ASSERT_GT(quiet.audio.size(), 4410u) << "the device is open, only silent";
        EXPECT_EQ(Peak(quiet.audio), 0.0f);
        EXPECT_EQ(quiet.sounds, on.sounds) << "the game asked for the same sounds";
    }
}

TEST_F(AudioDeviceTest, WithoutAUsableDeviceOneWarningAndThePlayGoesOn) {
    const GameRun run = Run("no-such-driver", "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    size_t warnings = 0;
    for (size_t at = run.output.find("no audio device"); at != std::string::npos;
         at = run.output.find("no audio device", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << run.output;
    ASSERT_GE(run.sounds.size(), 2u) << "the start and the shot were still asked for";
    EXPECT_EQ(run.sounds[0], "start");
    EXPECT_EQ(run.sounds[1], "shot");
}

} // namespace

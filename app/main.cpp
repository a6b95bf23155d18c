// prismgun: the game. In a window when a display exists (or --headless to run without one).
#include "app/FlagChecks.h"
#include "app/Outputs.h"
#include "engine/audio/Audio.h"
#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/BrowserLoop.h"
#else
#include "engine/inspector/Inspector.h" // a desktop tool
#endif
#include "engine/object/World.h"
#include "engine/platform/SettingsApply.h"
#include "engine/render/ScriptCamera.h"
#include "engine/resources/Limits.h"
#include "engine/resources/Resources.h"
#include "engine/services/FileWrite.h"
#include "engine/services/Log.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/levelcheck/LevelCheck.h"
#include "game/report/ReportRuns.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>

namespace {

bool ParseSize(const std::string& s, engine::Vec2& out) {
    // Two to five digits a side with no leading zero, so "1280x720" gives 1280 and 720, while
    // "0x720", "1280X720" and "1280x720 " do not match. Five digits at most also keep std::stof
    // from overflowing; the upper limit is tested on the result, which means `out` may already be
    // written when the answer is false.
    static const std::regex re("^([1-9][0-9]{1,4})x([1-9][0-9]{1,4})$");
    std::smatch m;
    if (!std::regex_match(s, m, re)) {
        return false;
    }
    out = engine::Vec2(std::stof(m[1].str()), std::stof(m[2].str()));
    return out.x <= engine::limits::kMaxScreenSide && out.y <= engine::limits::kMaxScreenSide;
}

// The number flags as given, as text; a flag that was given is checked even when it is empty.
struct NumberFlags {
    std::string seconds, frames, dt, levels, volume, music, runs, seed, fps;
    // Given() finds only the flags in this list. A new number flag that is left out of it counts
    // as not given, and its text is never read.
    std::vector<const CLI::Option*> options; // filled as the flags are declared
    bool Given(const std::string& name) const {
        for (const CLI::Option* o : options) {
            if (o->get_name() == name) {
                // Counts occurrences instead of looking at the text, so --seconds "" is given and
                // gets refused as no number, where a test for empty text would quietly use the
                // default.
                return o->count() > 0;
            }
        }
        return false;
    }
};

// The number flags that do not go into the run options, with their defaults.
struct OtherNumbers {
    // -1 stands for "not given" here and in `seed`. It cannot be typed, because CheckNumbers
    // accepts levels from 1 and seeds from 0; main relies on that when it tests levels > 0 and
    // seed >= 0.
    long long levels = -1;
    long long volume = 100;
    long long music = 60;
    long long runs = 1;
    long long seed = -1;
};

// Reads the number flags that were given into `options` and `out`; the first problem, or empty.
std::string CheckNumbers(const NumberFlags& flags, engine::RunOptions& options, OtherNumbers& out) {
    namespace limits = engine::limits;
    // Each step below runs only while this is empty, so the first problem is the one reported and
    // later flags stay unread. The readers write their target only on success, which keeps the
    // defaults of flags that are absent.
    std::string problem;
    if (flags.Given("--seconds")) {
        problem = app::ReadNumberFlag("--seconds", flags.seconds, limits::kMinSeconds, limits::kMaxSeconds,
                                      options.seconds);
    }
    if (problem.empty() && flags.Given("--frames")) {
        problem = app::ReadCountFlag("--frames", flags.frames, 1, limits::kMaxFrames, options.frames);
    }
    if (problem.empty() && flags.Given("--dt")) {
        // The reader works in double and the option is a float, so the value goes through a local.
        // After a refusal that local is still 0, and the 0 lands in options.dt; this does no harm
        // only because main stops on any problem before using the options.
        double value = 0.0;
        problem =
            app::ReadNumberFlag("--dt", flags.dt, limits::kMinFrameSeconds, limits::kMaxFrameSeconds, value);
        options.dt = static_cast<float>(value);
    }
    if (problem.empty() && flags.Given("--fps")) {
        long long fps = 0;
        problem = app::ReadCountFlag("--fps", flags.fps, 0, limits::kMaxFps, fps);
        options.fps = static_cast<int>(fps);
    }
    // Has to come after both --frames and --dt, because it needs the final value of each. It holds
    // a run counted in frames to the same limit as --seconds: 7200 frames of 0.5 s count as 3600 s
    // of game time. A product up to a millionth of a second above the limit still passes, and a
    // negative frame count means that none was given.
    if (problem.empty() && options.frames > 0 &&
        static_cast<double>(options.frames) * options.dt > limits::kMaxSeconds + 1e-6) {
        problem = "--frames: " + std::to_string(options.frames) + " frames of " + std::to_string(options.dt) +
                  " s are more than " + std::to_string(static_cast<int>(limits::kMaxSeconds)) +
                  " seconds of game time";
    }
    if (problem.empty() && flags.Given("--levels")) {
        problem = app::ReadCountFlag("--levels", flags.levels, 1, limits::kMaxLevels, out.levels);
    }
    if (problem.empty() && flags.Given("--volume")) {
        problem = app::ReadCountFlag("--volume", flags.volume, 0, 100, out.volume);
    }
    if (problem.empty() && flags.Given("--music")) {
        problem = app::ReadCountFlag("--music", flags.music, 0, 100, out.music);
    }
    if (problem.empty() && flags.Given("--runs")) {
        problem = app::ReadCountFlag("--runs", flags.runs, 1, limits::kMaxReportRuns, out.runs);
    }
    if (problem.empty() && flags.Given("--seed")) {
        // The upper bound is the largest 32-bit unsigned value, so the casts to std::uint32_t in
        // main lose nothing.
        problem = app::ReadCountFlag("--seed", flags.seed, 0, 4294967295LL, out.seed);
    }
    return problem;
}

// Reads --replay FILE and checks it against this game; nothing (and one line on stderr) when it
// cannot be played.
std::optional<engine::Replay> LoadReplay(const std::string& file, bool anyway) {
    std::string error;
    // `anyway` matters twice: Load receives it while reading the file, and further down it decides
    // whether a mismatch ends the run or is only mentioned. A file that Load gives up on is
    // refused even with the flag.
    std::optional<engine::Replay> replay = engine::Replay::Load(file, anyway, error);
    if (!replay) {
        std::cerr << "prismgun: " << file << ": " << error << "\n";
        return std::nullopt;
    }
    if (const std::string mismatch = replay->Mismatch(); !mismatch.empty()) {
        std::cerr << "prismgun: " << file << ": " << mismatch
                  << (anyway ? "; played all the same\n" : " (--replay-anyway plays it all the same)\n");
        if (!anyway) {
            return std::nullopt;
        }
    }
    return replay;
}

// --report: the autoplayer's runs, their level lines printed, the page written. The exit code.
int WriteReport(const std::string& file, Vantrok::GameLogic::Report::ReportRunSettings settings) {
    namespace Report = Vantrok::GameLogic::Report;
    // The run count is copied into the callback, so the callback does not depend on `settings`
    // itself, which it is stored in. Runs are numbered from 0 inside and from 1 for the reader:
    // with three runs the first line starts with "run 1: ", and a single run has no prefix.
    settings.onLine = [runs = settings.runs](int run, const std::string& line) {
        std::cout << (runs > 1 ? "run " + std::to_string(run + 1) + ": " : std::string()) << line
                  << std::endl;
    };
    const std::vector<Report::PlayRun> runs = Report::PlayReportRuns(settings);
    // No runs at all ends with exit code 1 and no message from here.
    if (runs.empty()) {
        return 1;
    }
    // One finished level in any of the runs is enough for a page. Without one the file is not
    // touched, so a report from an earlier session stays in place.
    if (std::none_of(runs.begin(), runs.end(), [](const Report::PlayRun& r) { return !r.levels.empty(); })) {
        std::cerr << "prismgun: --report " << file << ": no level was finished; no report is written\n";
        return 1;
    }
    if (const std::string why = engine::WriteFileWhole(file, Report::PlayReportHtml(runs)); !why.empty()) {
        std::cerr << "prismgun: --report " << file << ": cannot be written: " << why << "\n";
        return 1;
    }
    std::cout << "report written: " << file << std::endl;
    return 0;
}

// Puts the run's streamed outputs in place; a write that failed is said in one line each and
// makes the exit code 1 (unless the run already failed).
int FinishOutputs(int code, engine::ReplayRecorder* recorder, const std::string& recordFile,
                  engine::Trace* trace, const std::string& traceFile) {
    // Either pointer may be null when its flag was not given. The recorder and the trace are
    // finished independently, so a recording that fails does not keep the trace from being
    // completed. A code that is already non-zero is kept: the failure of the run says more than
    // that of a file.
    if (recorder != nullptr) {
        if (const std::string why = recorder->Close(); !why.empty()) {
            std::cerr << "prismgun: --record " << recordFile << ": cannot be written: " << why << "\n";
            code = code == 0 ? 1 : code;
        }
    }
    if (trace != nullptr) {
        if (const std::string why = trace->Finish(); !why.empty()) {
            std::cerr << "prismgun: --trace " << traceFile << ": cannot be written: " << why << "\n";
            code = code == 0 ? 1 : code;
        }
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write fails and is reported, rather than the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"Prism Gun: shoot the balls of your gun's colour off the enemies before they reach you."};
    bool headless = false;
    // Found before the options are declared, because capture_default_str() stores what the
    // variable holds at that moment for the help text. A given --assets then overwrites it.
    std::string assets = app::DefaultAssetFolder().string();
    // Numbers arrive as text and are checked below, in our words.
    NumberFlags numbers;
    std::string size = "1280x720";
    std::string scriptFile;
    std::string traceFile;
    std::string screenshot;
    std::string sceneName;
    bool autoplay = false;
    std::string recordFile;
    std::string replayFile;
    bool replayAnyway = false;
    std::string reportFile;
    bool mute = false;
    bool checkLevels = false;
    bool inspector = false;
    std::string settingsFile;
    app.add_flag("--headless", headless, "Run without a window (fixed frame length, no rendering)");
    app.add_option("--assets", assets, "Asset folder")->capture_default_str();
    auto* secOpt = app.add_option("--seconds", numbers.seconds,
                                  "Stop after this many game seconds (in the window: played in real time)");
    auto* frameOpt = app.add_option("--frames", numbers.frames, "Stop after this many frames");
    // Both set the end of the run, so the parser takes only one of them. Other rules between flags
    // that the parser does not know are tested by hand after parsing.
    secOpt->excludes(frameOpt);
    auto* dtOpt =
        app.add_option("--dt", numbers.dt, "Frame length in seconds in headless mode (default 1/60)");
    auto* sizeOpt = app.add_option(
        "--size", size, "Screen size WxH in pixels (window default: 16:9, about 85 % of the display)");
    bool fullscreen = false;
    app.add_flag("--fullscreen", fullscreen, "Window: open fullscreen (F11 or Alt+Return switch it)");
    app.add_option("--script", scriptFile, "Script of timed inputs and dumps (JSON)");
    app.add_option("--trace", traceFile, "Write a trace (JSON lines) of log lines, dumps and game events");
    app.add_option("--screenshot", screenshot,
                   "Window mode: write a PNG of the last frame when the run ends (--seconds, --frames, a "
                   "script, a replay or --autoplay --levels)");
    app.add_option(
        "--scene", sceneName,
        "Start this scene of the build list (a name such as Sample, or an index) instead of the game");
    auto* fpsOpt = app.add_option(
        "--fps", numbers.fps,
        "Window: cap the frame rate at N Hz (0: no cap; default: the display's refresh, or 60)");
    bool frameStats = false;
    app.add_flag("--frame-stats", frameStats,
                 "Print the median, 99th percentile and maximum frame time at the end (window: each frame's "
                 "work, its sleep left out)");
    std::string frameTimesFile;
    app.add_option("--frame-times", frameTimesFile,
                   "Window: write each frame's work in ms and the game frame it ended at to this file "
                   "(CSV, at the end)");
    app.add_flag("--autoplay", autoplay, "A built-in player plays the game");
    auto* levelsOpt =
        app.add_option("--levels", numbers.levels, "With --autoplay: stop after this many finished levels");
    auto* recordOpt =
        app.add_option("--record", recordFile,
                       "Write a replay of the session (frame lengths, inputs) to this file as it goes");
    auto* replayOpt = app.add_option(
        "--replay", replayFile, "Play a recorded session again: the same frames and inputs, the same trace");
    replayOpt->excludes(recordOpt);
    app.add_flag("--replay-anyway", replayAnyway,
                 "With --replay: play a replay of other assets, another format, or one cut off")
        ->needs(replayOpt);
    auto* reportOpt =
        app.add_option("--report", reportFile,
                       "With --headless --autoplay --levels N: write a play report (HTML) of the runs");
    auto* runsOpt = app.add_option("--runs", numbers.runs,
                                   "With --report: this many runs of the autoplayer, seeds S, S+1, ...");
    runsOpt->needs(reportOpt);
    auto* seedOpt = app.add_option("--seed", numbers.seed,
                                   "With --autoplay: vary its reaction times and aim from this seed");
    app.add_flag("--mute", mute, "Start with the sound off (M turns it on in the window)");
    auto* volumeOpt = app.add_option("--volume", numbers.volume, "Sound volume, 0 to 100 (default 100)");
    auto* musicOpt =
        app.add_option("--music", numbers.music, "Music level under the sounds, 0 to 100 (default 60)");
    app.add_option("--settings", settingsFile,
                   "Read and write the settings in this file (default in a window: "
                   "$XDG_CONFIG_HOME/prismgun/settings.json, else ~/.config/prismgun/settings.json; "
                   "headless runs use none unless given)");
    app.add_flag("--check-levels", checkLevels,
                 "Check the configuration and every level (one line each, exit 1 when one is not ok)");
    app.add_flag("--inspector", inspector,
                 "Window mode: start with the inspector open (F1 opens and closes it)");

    // The pointers belong to `app`, which lives until main returns. Their counts are read when
    // Given() is called, so it has to be asked after the parse.
    numbers.options = {secOpt, frameOpt, dtOpt, fpsOpt, levelsOpt, runsOpt, seedOpt, volumeOpt, musicOpt};

    // CallForHelp is itself a ParseError, so its handler has to come first; the other way round,
    // --help would be printed as an error and end with 2. In main, 2 stands for a command line
    // that cannot be carried out, and 1 for a run that started and failed.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "prismgun: " << e.what() << "\n(see prismgun --help)\n";
        return 2;
    }

    // From here on the fields of `options` are filled in steps, and several later tests read what
    // earlier ones left. A negative `seconds` or `frames` means that no such end has been set.
    engine::RunOptions options;
    OtherNumbers other;
    if (const std::string problem = CheckNumbers(numbers, options, other); !problem.empty()) {
        std::cerr << "prismgun: " << problem << "\n";
        return 2;
    }
    const long long levels = other.levels;
    const int runs = static_cast<int>(other.runs);
    const long long seed = other.seed;
    engine::Audio::SetMuted(mute);
    engine::Audio::SetVolume(static_cast<int>(other.volume));
    engine::Audio::SetMusicVolume(static_cast<int>(other.music));
    options.frameStats = frameStats;
    options.frameTimesFile = frameTimesFile;
    options.worldToScreen = &engine::MainCameraScreenPoint; // a script's "tapWorld" taps what the camera sees
    // The default text goes through the same parser as a typed one, so options.size is filled in
    // either case. A replay replaces it later.
    if (!ParseSize(size, options.size)) {
        std::cerr << "prismgun: --size must look like 1280x720 (at most " << engine::limits::kMaxScreenSide
                  << " a side), not \"" << size << "\"\n";
        return 2;
    }
    std::error_code ec;
    // With `ec` a path that cannot be examined counts as no folder, instead of throwing out of
    // main.
    if (!std::filesystem::is_directory(assets, ec)) {
        std::cerr << "prismgun: the asset folder \"" << assets << "\" does not exist\n";
        return 2;
    }
    // Has to come before anything that looks into the assets: the level check right below, the
    // scene lookup by name and the boot.
    engine::Resources::SetRoot(assets);
    // Returns before any output is checked or opened, so --record or --trace given beside
    // --check-levels creates no file.
    if (checkLevels) {
        return Vantrok::GameLogic::RunLevelCheck(std::cout);
    }
    if (!scriptFile.empty()) {
        std::string error;
        options.script = engine::Script::Load(scriptFile, error);
        if (!options.script) {
            std::cerr << "prismgun: " << scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    // This test and the two below look at --headless as typed. The fallback for a missing display
    // sets the same variable further down, and it refuses --screenshot separately while letting
    // --inspector and --fps pass without a message.
    if (!screenshot.empty() && headless) {
        std::cerr << "prismgun: --screenshot needs a window (no --headless)\n";
        return 2;
    }
    if (headless && inspector) {
        std::cerr << "prismgun: --inspector needs a window (no --headless)\n";
        return 2;
    }
    if (headless && numbers.Given("--fps")) {
        std::cerr << "prismgun: --fps caps a window's frame rate; with --headless the frame length is --dt\n";
        return 2;
    }
    // The picture is taken at the end of the run, so something has to end it. The options are
    // still as the flags left them here; the end time of a script is filled in only afterwards,
    // which is why the script is tested by itself.
    if (!screenshot.empty() && options.seconds < 0 && options.frames < 0 && !options.script && levels < 0 &&
        replayFile.empty()) {
        std::cerr << "prismgun: --screenshot needs an end to take the picture at (--seconds, --frames, "
                     "--script, --replay or --autoplay --levels)\n";
        return 2;
    }
    // A script ends the run at its own end time unless --seconds or --frames sets another end. A
    // run of 5 seconds given by hand therefore stops at 5, even when the script goes on longer.
    if (options.script && options.seconds < 0 && options.frames < 0) {
        options.seconds = options.script->EndTime();
    }
    // Every file this run writes, checked before anything is played.
    if (const std::string problem =
            app::CheckOutputs({{"--record", recordFile, app::OutputKind::Replay},
                               {"--trace", traceFile, app::OutputKind::Trace},
                               {"--report", reportFile, app::OutputKind::Report},
                               {"--screenshot", screenshot, app::OutputKind::Picture},
                               {"--frame-times", frameTimesFile, app::OutputKind::FrameTimes}},
                              {{"--script", scriptFile}, {"--replay", replayFile}}, assets);
        !problem.empty()) {
        std::cerr << "prismgun: " << problem << "\n";
        return 2;
    }

#ifdef __EMSCRIPTEN__
    const bool haveDisplay = true; // the page's canvas
#else
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display, and one of the two is enough.
    const bool haveDisplay =
        (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
#endif
    engine::WindowRunner windowRunner = engine::GetWindowRunner();
    // A null runner is treated like a missing display. Past this block a run that is not headless
    // has a runner to call, which the last lines of main depend on. A screenshot is refused
    // instead of dropped, since a headless run draws nothing.
    if (!headless && (!haveDisplay || windowRunner == nullptr)) {
        if (!screenshot.empty()) {
            std::cerr << "prismgun: --screenshot needs a display (try xvfb-run)\n";
            return 2;
        }
        std::cerr << "prismgun: no display found, running headless (use --headless to say so)\n";
        headless = true;
    }
    if (headless) {
        engine::Log::SetConsole(true);
    }
    // A played window without a size fits the display; pictures and replays keep theirs.
    options.fitDisplay = !headless && sizeOpt->count() == 0 && screenshot.empty() && replayFile.empty();
    // Tested against `headless` after the fallback, so --fullscreen has no effect once the run has
    // lost its window.
    options.fullscreen = !headless && fullscreen;
    // The player's settings: window runs always, headless ones only when asked (a script's trace
    // must not depend on the machine's settings).
    if (!headless || !settingsFile.empty()) {
        // Flags that were not given are passed as nullopt, so that a default such as volume 100 is
        // not mistaken for a choice of the player. Empty text really means "not given" here,
        // because CheckNumbers has already refused a flag with an empty value. Mute is passed only
        // as true: no flag exists that asks for sound on.
        engine::StartSettings(
            settingsFile, mute ? std::optional<bool>(true) : std::nullopt,
            numbers.volume.empty() ? std::nullopt : std::optional<int>(static_cast<int>(other.volume)),
            numbers.music.empty() ? std::nullopt : std::optional<int>(static_cast<int>(other.music)),
            options.fullscreen);
    }

    if (levels > 0 && !autoplay) {
        std::cerr << "prismgun: --levels needs --autoplay\n";
        return 2;
    }
    if (seed >= 0 && !autoplay) {
        std::cerr << "prismgun: --seed needs --autoplay\n";
        return 2;
    }
    if (!reportFile.empty()) {
        // `headless` may also have been set by the fallback above, so on a machine without a
        // display the report runs without the flag. A report uses none of the recorder, trace,
        // replay or script set up for a normal run, which is why those flags are refused instead
        // of ignored.
        if (!headless || !autoplay || levels <= 0 || options.script || !replayFile.empty() ||
            !recordFile.empty() || !traceFile.empty()) {
            std::cerr << "prismgun: --report needs --headless --autoplay --levels N (and no script, replay, "
                         "record or trace)\n";
            return 2;
        }
        Vantrok::GameLogic::Report::ReportRunSettings settings;
        settings.runs = runs;
        settings.levels = levels;
        settings.dt = options.dt;
        // Several runs differ only by their seeds: the first is 1 unless given.
        if (seed >= 0 || runs > 1) {
            // With --runs 3 and no --seed the runs start from seed 1; with --runs 3 --seed 7 they
            // start from 7. A single run without --seed leaves the field at its default.
            settings.seed = static_cast<std::uint32_t>(seed >= 0 ? seed : 1);
        }
        // The report plays its own runs, so main returns before it opens any stream or creates the
        // World below.
        return WriteReport(reportFile, std::move(settings));
    }
    // -1 means the normal start of the game; an index from 0 up picks one scene of the build list
    // instead.
    int sceneIndex = -1;
    if (!sceneName.empty()) {
        // Only digits make an index, so "2" is the scene at index 2 and "007" the one at index 7.
        // "-1" contains a character that is no digit and is looked up as a name.
        const bool number =
            std::all_of(sceneName.begin(), sceneName.end(), [](char c) { return c >= '0' && c <= '9'; });
        long long index = -1;
        // The reader's own message is dropped: an index above 99999 becomes -1 and gets the same
        // answer as an unknown name. The bound also keeps the cast to int from cutting anything
        // off.
        if (number) {
            // An index the build list cannot hold reads as no scene; LoadScene says when it has none.
            if (!app::ReadCountFlag("--scene", sceneName, 0, 99999, index).empty()) {
                index = -1;
            }
        } else {
            index = engine::Resources::SceneBuildIndex(sceneName);
        }
        sceneIndex = static_cast<int>(index);
        if (sceneIndex < 0) {
            std::cerr << "prismgun: there is no scene \"" << sceneName << "\" in Scenes/BuildList\n";
            return 2;
        }
    }

    std::optional<engine::Replay> replay;
    if (!replayFile.empty()) {
        if (options.script || autoplay) {
            std::cerr << "prismgun: --replay plays the recorded inputs; it takes no --script or --autoplay\n";
            return 2;
        }
        replay = LoadReplay(replayFile, replayAnyway);
        if (!replay) {
            return 2;
        }
        // `options` holds a bare pointer into the local optional, so `replay` must stay in place,
        // and must not be assigned again, until the run is over.
        options.replay = &*replay;
        // The recorded size wins over --size, so that the session is played on the screen it was
        // recorded with.
        options.size = replay->size;
    }
    std::unique_ptr<engine::ReplayRecorder> recorder;
    if (!recordFile.empty()) {
        std::string error;
        // Opened only after the scene and the replay have been accepted, so a command line refused
        // for either of them starts no recording. The size is passed on now, so options.size has
        // to be settled by this point.
        recorder = engine::ReplayRecorder::Open(recordFile, options.size, error);
        if (!recorder) {
            std::cerr << "prismgun: --record " << recordFile << ": cannot be written: " << error << "\n";
            return 2;
        }
        // main keeps the ownership and the runner only borrows the pointer. The recording is
        // completed by FinishOutputs, which therefore has to be called on the way out of a run.
        options.recorder = recorder.get();
        std::cerr << "prismgun: recording into " << recorder->TempPath().string() << "; it becomes "
                  << recordFile << " when the session ends (if it is killed, that file is its replay)\n";
    }

    std::unique_ptr<engine::Trace> trace;
    if (!traceFile.empty()) {
        std::string error;
        trace = engine::Trace::Open(traceFile, error);
        if (!trace) {
            std::cerr << "prismgun: --trace " << traceFile << ": cannot be written: " << error << "\n";
            return 2;
        }
        // Borrowed in the same way as the recorder: the trace has to outlive the run, and
        // FinishOutputs completes it.
        options.trace = trace.get();
    }

#ifdef __EMSCRIPTEN__
    if (inspector) {
        std::cerr << "prismgun: the inspector is a desktop tool; the browser game has none\n";
    }
#else
    if (!headless) {
        engine::inspector::Install(inspector); // before the boot, so its log view has the boot's lines
    }
#endif
    // Declared after the replay, the recorder and the trace, and so destroyed before them:
    // whatever the world does while it is torn down, the objects behind the pointers in `options`
    // still exist.
    engine::World world;
    const bool booted =
        sceneIndex >= 0 ? world.LoadScene(sceneIndex, engine::LoadSceneMode::Single) : engine::Boot(world);
    if (!booted) {
        if (sceneIndex >= 0) {
            std::cerr << "prismgun: scene " << sceneName << " of Scenes/BuildList cannot be loaded from "
                      << assets << "\n";
        } else {
            std::cerr << "prismgun: the start scene cannot be loaded from " << assets << "\n";
        }
        // The recorder and the trace may be open already, so a failed boot also goes through
        // FinishOutputs. The 1 passed in stays the exit code, whether or not the files can be
        // completed.
        return FinishOutputs(1, recorder.get(), recordFile, trace.get(), traceFile);
    }
    // Shared by two callbacks that hold it by reference: the autoplayer's onLevel raises it and
    // afterFrame reads it. It has to stay in scope for as long as the run can call them.
    int finishedLevels = 0;
    if (autoplay) {
        engine::GameObject bot = world.CreateObject("AutoPlayer");
        auto* player = bot.AddComponent<Vantrok::GameLogic::AutoPlayer>();
        // Without --seed the player is left as it was constructed, and seed 0 is a value like any
        // other, hence the test for >= 0.
        if (seed >= 0) {
            player->SetSeed(static_cast<std::uint32_t>(seed));
        }
        player->onLevel = [&finishedLevels](const Vantrok::GameLogic::LevelResult& r) {
            std::cout << r.Line() << std::endl;
            ++finishedLevels;
        };
        if (levels > 0) {
            // The callback that was there before is copied and asked first, so its wish to stop is
            // still honoured. Returning false ends the run: with --levels 3 the test gives 2 < 3
            // after the second level and goes on, then 3 < 3 after the third and stops. Without
            // --levels no callback is added, and the autoplayer plays until something else ends
            // the run.
            auto previous = options.afterFrame;
            options.afterFrame = [&finishedLevels, levels, previous] {
                if (previous && !previous()) {
                    return false;
                }
                return finishedLevels < levels;
            };
        }
    }
    if (headless) {
        // Each condition rules out one other end: a time, a frame count, a script, a replay, or a
        // number of levels for the autoplayer. --autoplay without --levels is no end, so such a
        // run also stops after ten seconds.
        if (options.seconds < 0 && options.frames < 0 && !options.script && !replay &&
            !(autoplay && levels > 0)) {
            // A headless run needs an end: ten game seconds unless something else ends it.
            options.seconds = 10.0;
        }
#ifdef __EMSCRIPTEN__
        return engine::RunHeadlessInBrowser(world, options);
#else
        const int code = engine::RunHeadless(world, options);
        // The code of the run goes in and may come out as 1: a run that went well still fails when
        // its recording or trace could not be written.
        return FinishOutputs(code, recorder.get(), recordFile, trace.get(), traceFile);
#endif
    }
    // Set only on the window's path; the combinations that would run headless with a picture have
    // all been refused above.
    options.screenshot = screenshot;
    const int code = windowRunner(world, options);
    return FinishOutputs(code, recorder.get(), recordFile, trace.get(), traceFile);
}

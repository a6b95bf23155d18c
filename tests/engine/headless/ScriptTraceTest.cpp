/*
 * Checks headless runs from both ends: what a script puts in and what the trace writes out. A
 * script is parsed from JSON into steps in time order, the run feeds them to the game as its
 * frames go by, and a small component turns the input it sees into log lines that a Trace collects
 * as JSON. A trace hears the log and the game's events only while it lives, so it has to be
 * created before whatever it should record. The later tests drive Trace directly, without a run,
 * to check its size limits and its output to a file or to standard output.
 */
#include "engine/headless/Runner.h"
#include "engine/headless/Script.h"
#include "engine/headless/Trace.h"
#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace engine;
using testing_support::TempAssets;

namespace {

// Logs every press it sees, with the pointer position, and moves when a key is pressed.
class PressLogger : public Component {
    ENGINE_COMPONENT(PressLogger)
public:
    int presses = 0;
    // Makes the count appear under "fields" in a dump, where the trace test reads it back as 1.
    void Fields(FieldVisitor& v) override { v.Field("presses", presses); }

protected:
    void Update() override {
        if (Input::GetMouseButtonDown(0)) {
            ++presses;
            const Vec2 p = Input::mousePosition();
            Log::Info("press at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
        if (Input::GetMouseButtonUp(0)) {
            Log::Info("release");
        }
        // One unit along world z for each key press, so that a later dump's position shows that
        // the key arrived.
        if (Input::GetKeyDown("1")) {
            transform().Translate(Vec3(0, 0, 1), Space::World);
        }
    }
};
// The scene in RunOnce names this component by the string "PressLogger", which leads to the class
// through this registration.
ENGINE_REGISTER_COMPONENT(PressLogger);

TEST(ScriptTest, BadScriptsSayWhatIsWrong) {
    // A problem is only a part of the message, so a text may appear twice with a shorter and a
    // longer expectation. Three numbers fail at different stages: 1e300 is a valid double but over
    // 3600 seconds, 1e39 fits a double but not a float (about 3.4e38), and 1e400 is too large even
    // for a double, so the JSON parser refuses it.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"{", "not valid JSON"},
        {"{}", "JSON array"},
        {"[1]", "step 1: must be an object"},
        {R"([{"tap": [1, 2]}])", "step 1: \"t\""},
        {R"([{"t": -1, "tap": [1, 2]}])", "step 1: \"t\""},
        {R"([{"t": 0}])", "exactly one action"},
        {R"([{"t": 0, "tap": [1, 2], "key": "1"}])", "exactly one action"},
        {R"([{"t": 0, "tap": [1]}])", "\"tap\" must be [x, y]"},
        {R"([{"t": 0, "tapWorld": [1, 2]}])", "[x, y, z]"},
        {R"([{"t": 0, "jump": true}])", "unknown action \"jump\""},
        {R"([{"t": 0, "quit": false}])", "\"quit\" must be true"},
        {R"([{"t": 0, "dump": 3}])", "\"dump\" must be a target"},
        {R"([{"t": 1e300, "key": "1"}])", "step 1: \"t\" must be a number of seconds from 0 to 3600"},
        {R"([{"t": 0, "tap": [1e39, 2]}])", "\"tap\" must be [x, y], each a finite number"},
        {R"([1e400])", "not usable JSON"},
        // Whole texts, with the number of the step at fault.
        {R"([{"t": 0, "key": "1"}, {"t": 0, "key": ""}])", "step 2: \"key\" must be a key name"},
        {R"([{"t": 0, "key": "1"}, {"t": 0, "dump": ""}])",
         "step 2: \"dump\" must be a target (name, path, tag:TAG or /)"},
        {R"([{"t": 0, "down": [1]}])", "step 1: \"down\" must be [x, y], each "},
        {R"([{"t": 0, "tapWorld": [1]}])", "step 1: \"tapWorld\" must be [x, y, z], each "},
        {R"([{"t": 0}])", "step 1: needs exactly one action besides \"t\""},
        {R"([{"t": 0, "jump": true}])", "step 1: unknown action \"jump\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    std::string error;
    auto ok = Script::Parse(R"([{"t": 1, "key": "1"}, {"t": 0.5, "tap": [3, 4]}])", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->steps.front().action, ScriptStep::Action::Tap) << "steps run in time order";
}

TEST(ScriptTest, ARunWithoutQuitEndsTenGameSecondsAfterTheLastStepUnlessALimitSaysOtherwise) {
    // A negative seconds or frames sets no limit. The rows work out as 0 + 10, as 3 + 10 (the
    // latest step counts, though it is listed first), as the one-second limit that ends the run
    // before its step at 3, and as 30 frames at 60 a second, or 0.5.
    const struct {
        const char* text;
        double seconds;
        long long frames;
        double endsAt;
    } cases[] = {
        {"[]", -1.0, -1, 10.0},
        {R"([{"t": 3, "key": "1"}, {"t": 1.5, "dump": "/"}])", -1.0, -1, 13.0},
        {R"([{"t": 3, "key": "1"}])", 1.0, -1, 1.0},
        {R"([{"t": 3, "key": "1"}])", -1.0, 30, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        World world;
        RunOptions options;
        std::string error;
        options.script = Script::Parse(c.text, error);
        ASSERT_TRUE(options.script) << error;
        options.seconds = c.seconds;
        options.frames = c.frames;
        RunHeadless(world, options);
        // The tolerance is far below one frame (about 0.0167 seconds), so a run that ends a frame
        // early or late fails.
        EXPECT_NEAR(world.time(), c.endsAt, 1e-3);
    }
}

// Everything is built anew in each call, so two runs share no world, trace or asset folder and can
// be compared line by line. A null worldToScreen makes a run that cannot place world points.
std::vector<std::string> RunOnce(const std::string& scriptText, WorldToScreenFn worldToScreen = nullptr) {
    TempAssets assets;
    assets.Write("Scenes/BuildList.json", R"({"scenes": ["S"]})");
    assets.Write(
        "Scenes/S.scene.json",
        R"({"objects": [{"name": "Root", "children": [{"name": "Logger", "components": [{"type": "PressLogger"}]}]}]})");
    World world;
    // Declared before Boot so that the scene load is its first line; rec and texts in the tests
    // below both skip that line.
    Trace trace;
    EXPECT_TRUE(Boot(world));
    RunOptions options;
    std::string error;
    options.script = Script::Parse(scriptText, error);
    EXPECT_TRUE(options.script) << error;
    options.trace = &trace;
    options.seconds = 2.0;
    options.worldToScreen = worldToScreen;
    RunHeadless(world, options);
    return trace.lines();
}

TEST(TraceTest, ScriptedInputReachesTheGameAndTheTraceIsTheSameEveryRun) {
    // The key at 0.5 comes before the first dump at 0.6, so that dump shows both the counted press
    // and the move. The two dumps at 0.6 are expected in the order they are written.
    const std::string script = R"([
        {"t": 0.1, "tap": [100, 200]},
        {"t": 0.5, "key": "1"},
        {"t": 0.6, "dump": "Root/Logger"},
        {"t": 0.6, "dump": "Missing"},
        {"t": 0.7, "dump": "/"},
        {"t": 1.0, "quit": true}
    ])";
    const std::vector<std::string> a = RunOnce(script);
    const std::vector<std::string> b = RunOnce(script);
    EXPECT_EQ(a, b);
    // The scene's line and rec(0) to rec(5) make seven; with fewer, the indexing below would run
    // past the end.
    ASSERT_GE(a.size(), 7u);
    // The first line is the scene load's.
    EXPECT_EQ(nlohmann::json::parse(a[0])["text"], "Scene \"S\" loaded (build index 0)");
    const auto rec = [&](size_t i) { return nlohmann::json::parse(a[i + 1]); };
    EXPECT_EQ(rec(0)["text"], "press at 100,200");
    EXPECT_EQ(rec(0)["frame"], 6) << "the tap goes in before the first frame at t >= 0.1";
    EXPECT_EQ(rec(1)["text"], "release");
    EXPECT_EQ(rec(1)["frame"], 7) << "released one frame later";
    EXPECT_EQ(rec(2)["type"], "dump");
    EXPECT_EQ(rec(2)["tree"]["name"], "Logger");
    EXPECT_EQ(rec(2)["tree"]["components"][0]["fields"]["presses"], 1);
    EXPECT_FLOAT_EQ(rec(2)["tree"]["pos"][2].get<float>(), 1.0f) << "the key moved it";
    EXPECT_EQ(rec(2)["tree"]["rot"], nlohmann::json::array({0.0f, 0.0f, 0.0f, 1.0f}))
        << "world rotation x, y, z, w";
    // A target that finds nothing still gives its dump, and a warning naming it (a typo, mostly).
    EXPECT_EQ(rec(3)["type"], "log");
    // The warning is written ahead of the dump it is about, which follows as rec(4).
    EXPECT_EQ(rec(3)["level"], "warning");
    EXPECT_EQ(rec(3)["text"], "dump \"Missing\": no such object; the tree is null");
    EXPECT_EQ(rec(4)["type"], "dump");
    EXPECT_EQ(rec(4)["path"], "Missing");
    EXPECT_TRUE(rec(4)["tree"].is_null());
    EXPECT_EQ(rec(5)["tree"]["name"], "/");
    EXPECT_EQ(rec(5)["tree"]["children"][0]["name"], "Root");
}

// A "tapWorld" taps where the run's projection puts the point; a point it cannot place, or a run
// without a projection, taps nothing and says why.
TEST(TraceTest, ATapAtAWorldPointGoesThroughTheRunsProjection) {
    // The first point lands at 10 x 10 and 20 x 10, or 100,200. The second has z = -1, gets no
    // place on the screen and logs a message instead of a press.
    const std::string script = R"([
        {"t": 0.1, "tapWorld": [10, 20, 1]},
        {"t": 0.3, "tapWorld": [10, 20, -1]},
        {"t": 0.5, "quit": true}
    ])";
    // Tenfold across, nothing behind the viewer (z < 0).
    const WorldToScreenFn projection = [](const Vec3& p) -> std::optional<Vec2> {
        if (p.z < 0.0f) {
            return std::nullopt;
        }
        return Vec2(p.x * 10.0f, p.y * 10.0f);
    };
    const auto texts = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (size_t i = 1; i < lines.size(); ++i) { // after the scene load's line
            // These scripts dump nothing, so the lines are log records with a "text"; a record
            // without one would throw in the conversion to a string.
            out.push_back(nlohmann::json::parse(lines[i])["text"]);
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(
        texts(RunOnce(script, projection)),
        (Texts{"press at 100,200", "release", "script: tapWorld needs a main camera; none is in the scene"}));
    EXPECT_EQ(texts(RunOnce(script)), (Texts{"script: tapWorld has no way to the screen in this run",
                                             "script: tapWorld has no way to the screen in this run"}));
}

TEST(TraceTest, GameEventsBecomeEventLinesWhileTheTraceLives) {
    // No trace is alive yet, so this event must be missing: three lines are expected for the four
    // events emitted.
    Events::Emit("before", {{"n", 0}});
    std::vector<std::string> lines;
    {
        Trace trace;
        Events::Emit("shot", {{"colour", "Red"}, {"taken", 3}});
        Events::Emit("bare");
        Events::Emit("not_an_object", nlohmann::json::array({1, 2}));
        // Copied out because the trace has to be gone before the listener check, and its own lines
        // go with it.
        lines = trace.lines();
    }
    EXPECT_FALSE(Events::HasListeners()) << "the trace stops listening when it goes";
    ASSERT_EQ(lines.size(), 3u);
    const nlohmann::json shot = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(shot["type"], "event");
    EXPECT_EQ(shot["name"], "shot");
    EXPECT_EQ(shot["data"]["taken"], 3);
    EXPECT_EQ(shot["frame"], 0);
    EXPECT_TRUE(nlohmann::json::parse(lines[1])["data"].is_object()) << "data is always an object";
    // The array's 1 and 2 are dropped: data that is not an object is replaced by an empty one.
    EXPECT_TRUE(nlohmann::json::parse(lines[2])["data"].empty());
}

} // namespace

namespace {

// A world of `n` objects under "Root", for dumps of a known size.
void MakeObjects(World& world, int n) {
    GameObject root = world.CreateObject("Root");
    for (int i = 0; i < n; ++i) {
        world.CreateObject("Child" + std::to_string(i)).transform().SetParent(root.transform(), false);
    }
}

size_t CountWith(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

} // namespace

TEST(TraceBoundsTest, ADumpOverItsLimitIsCutWithAMarkerAndTheNextSmallOneIsWhole) {
    World world;
    MakeObjects(world, 200);
    Trace trace;
    // The limits are in bytes: for one dump, for all dumps together and for the whole trace. Only
    // the first is set low, so the big dump is cut for its own size and the small one after it
    // still fits.
    trace.SetLimits(4000, 1u << 20, 1u << 20);
    trace.Dump("Root");
    trace.Dump("Root/Child3");
    const std::vector<nlohmann::json> records = trace.Records();
    ASSERT_EQ(records.size(), 3u); // the warning, the cut dump, the small dump
    EXPECT_EQ(records[0]["type"], "log");
    EXPECT_NE(records[0]["text"].get<std::string>().find("more than a dump's limit of 4000; it is cut"),
              std::string::npos);
    // A dump over the limit still leaves its record, with a null tree and the reason under "cut".
    EXPECT_TRUE(records[1]["tree"].is_null());
    EXPECT_NE(records[1]["cut"].get<std::string>().find("more than a dump's limit of 4000"),
              std::string::npos);
    EXPECT_EQ(records[2]["tree"]["name"], "Child3");
    EXPECT_FALSE(records[2].contains("cut"));
}

TEST(TraceBoundsTest, DumpsStopAtTheirTotalAndTheTraceAtItsOwnWithOneLastLine) {
    World world;
    MakeObjects(world, 20);
    {
        // The block ends this trace before the next one begins; otherwise it would go on gathering
        // the log lines meant for the second.
        Trace trace;
        trace.SetLimits(1u << 20, 5000, 1u << 20);
        // Only a handful of the 1000 dumps fit in 5000 bytes. The refused ones leave no dump
        // record, and the notice comes once, not once per refusal.
        for (int i = 0; i < 1000; ++i) {
            trace.Dump("Root");
        }
        Log::Info("after the dumps");
        const size_t dumps = CountWith(trace.lines(), "\"type\":\"dump\"");
        EXPECT_GT(dumps, 0u);
        EXPECT_LT(dumps, 10u);
        EXPECT_EQ(CountWith(trace.lines(), "the dumps of this trace reached their limit of 5000 bytes"), 1u);
        EXPECT_EQ(CountWith(trace.lines(), "after the dumps"), 1u) << "log lines go on";
        // Reaching the dumps' total does not count as a cut trace; cut() tells of the limit on the
        // whole.
        EXPECT_FALSE(trace.cut());
    }
    Trace trace;
    trace.SetLimits(1u << 20, 1u << 20, 3000);
    for (int i = 0; i < 1000; ++i) {
        Log::Info("line " + std::to_string(i));
    }
    // Asked for after the trace has stopped, so it must leave no record although the dump limits
    // have plenty of room.
    trace.Dump("Root");
    EXPECT_TRUE(trace.cut());
    size_t bytes = 0;
    for (const std::string& l : trace.lines()) {
        // The stored lines carry no newline, so one byte is added for each. The final notice is
        // summed as well: it has to fit inside the 3000 bytes and not come on top of them.
        bytes += l.size() + 1;
    }
    EXPECT_LE(bytes, 3000u);
    EXPECT_NE(trace.lines().back().find("the trace stops here: it reached its limit of 3000 bytes"),
              std::string::npos);
    EXPECT_EQ(CountWith(trace.lines(), "\"type\":\"dump\""), 0u);
}

TEST(TraceBoundsTest, AStreamedTraceGoesToItsFileAtOnceAndKeepsNothingInMemory) {
    TempAssets dir;
    const std::filesystem::path file = dir.root() / "t.jsonl";
    std::string error;
    std::unique_ptr<Trace> trace = Trace::Open(file.string(), error);
    ASSERT_TRUE(trace) << error;
    Log::Info("one");
    Log::Info("two");
    EXPECT_TRUE(trace->lines().empty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "in place only when finished";
    // Finish puts the file in place and returns an empty string on success, so the text can be
    // read under this name only afterwards.
    EXPECT_EQ(trace->Finish(), "");
    const std::string text = testing_support::ReadAll(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find("\"text\":\"two\""), std::string::npos);
}

TEST(TraceBoundsTest, ATraceOnStandardOutputGoesOutLineByLine) {
    std::string error;
    // The capture starts before Open, where "-" stands for standard output, and is collected after
    // Finish, so that it holds all that the trace wrote.
    testing::internal::CaptureStdout();
    std::unique_ptr<Trace> trace = Trace::Open("-", error);
    ASSERT_TRUE(trace) << error;
    Log::Info("one");
    Log::Info("two");
    EXPECT_TRUE(trace->lines().empty());
    EXPECT_EQ(trace->Finish(), "");
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find("\"text\":\"one\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("-")) << "no file of that name";
}

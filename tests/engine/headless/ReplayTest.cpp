// Replay files: what the recorder writes reads back as the same records, a file of a killed
// session plays only when asked, every kind of damage is refused in one line (a file cut at any
// byte never crashes the reader), other assets and other formats are named, and the player feeds
// window inputs through the window's own keys with the window's log lines.
#include "engine/headless/Replay.h"
#include "engine/headless/Runner.h"
#include "engine/headless/Trace.h"
#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "tests/support/JsonSays.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace engine;
using testing_support::JsonSays;
using testing_support::TempAssets;

namespace {

// Logs the presses and keys the game sees.
class InputLogger : public Component {
    ENGINE_COMPONENT(InputLogger)
protected:
    // The press is logged before the keys, so a frame that holds both reads "press at 7,8" and
    // then "key 1" whatever order the inputs came in. The player test compares the lines in that
    // order.
    void Update() override {
        if (Input::GetMouseButtonDown(0)) {
            const Vec2 p = Input::mousePosition();
            Log::Info("press at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
        // Escape is listed although the player test expects no such line: one that slipped past
        // the window's keys would show up as "key Escape" and break the comparison.
        for (const char* k : {"1", "2", "Escape"}) {
            if (Input::GetKeyDown(k)) {
                Log::Info(std::string("key ") + k);
            }
        }
    }
};
ENGINE_REGISTER_COMPONENT(InputLogger);

using testing_support::ReadAll;

// A small replay as the recorder lays it out.
const std::string kGood = R"({"format":1,"game":"prismgun test","size":[640,360],"records":[
{"asset":"Config/A.json","fnv1a64":"0000000000000000"},
{"frame":1,"dt":0.0166,"in":[{"move":[10,20],"window":true},{"down":[10,20],"window":true}]},
{"frame":2,"dt":0.02,"in":[{"up":[10,20],"window":true},{"keyDown":"1"},{"keyUp":"1"}]},
{"frame":3,"dt":0.05,"in":[{"size":[800,600]},{"dump":"/"}]},
{"in":[{"keyDown":"Escape","window":true}]}
],"end":{"frames":3}}
)";

// Swaps the first occurrence only, so a pattern must be chosen by where it first appears:
// {"keyDown":"1"} hits input 2 of frame 2, and "dt":0.02 passes over frame 1's 0.0166.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    // A pattern that is not in the text fails the test here; otherwise the unchanged good file
    // would be taken for a damaged one.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// Asset records and session records end up in separate lists: of the five entries in the file one
// goes to assets and four to records, so records[0] is frame 1.
TEST(ReplayFileTest, AGoodFileReadsBackRecordByRecord) {
    std::string error;
    const std::optional<Replay> r = Replay::Parse(kGood, false, error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->complete);
    EXPECT_EQ(r->size, Vec2(640, 360));
    ASSERT_EQ(r->assets.size(), 1u);
    EXPECT_EQ(r->assets[0].path, "Config/A.json");
    ASSERT_EQ(r->records.size(), 4u);
    EXPECT_EQ(r->records[1].dt, 0.02f);
    EXPECT_EQ(r->records[3].frame, 0) << "the last record closes the session";
    const ReplayItem& down = r->records[0].items[1];
    EXPECT_EQ(down.event.kind, InputEvent::Kind::PointerDown);
    EXPECT_TRUE(down.window);
    EXPECT_EQ(down.event.pos, Vec2(10, 20));
    EXPECT_FALSE(r->records[1].items[1].window);
    EXPECT_EQ(r->records[1].items[1].event.key, "1");
    EXPECT_EQ(r->records[2].items[0].kind, ReplayItem::Kind::Size);
    EXPECT_EQ(r->records[2].items[1].target, "/");
}

// A record with `n` inputs in frame 1, or `n` asset records before it.
std::string WithInputs(size_t n) {
    std::string in;
    // Commas go before all items but the first, as JSON takes no trailing comma. With n = 1025 the
    // list is one item over the limit.
    for (size_t i = 0; i < n; ++i) {
        in += std::string(i == 0 ? "" : ",") + "{\"keyDown\":\"1\"}";
    }
    return R"({"format":1,"size":[640,360],"records":[{"frame":1,"dt":0.02,"in":[)" + in +
           R"(]}],"end":{"frames":1}})";
}
// Each asset record may end in a comma because the closing record follows them all. The same path
// is repeated n times, and with 4097 the refusal is about the count, at the first record past
// 4096.
std::string WithAssets(size_t n) {
    std::string records;
    for (size_t i = 0; i < n; ++i) {
        records += R"({"asset":"Config/A.json","fnv1a64":"0000000000000000"},)";
    }
    return R"({"format":1,"size":[640,360],"records":[)" + records + R"({"in":[]}],"end":{"frames":0}})";
}

TEST(ReplayFileTest, DamagedFilesAreRefusedInOneLineThatSaysWhat) {
    struct Case {
        const char* what;
        std::string text;
        std::string says; // the whole refusal
    };
    // 1e999 is past the range of a double (about 1.8e308), so the JSON parser itself gives up and
    // the refusal names no record. The text is kept in a variable because the expected message is
    // built from the same text.
    const std::string tooLarge = Replace(kGood, "\"dt\":0.02", "\"dt\":1e999");
    // Refusals count records and inputs from 1, and the asset line counts as a record: frame 2 is
    // record 3, and its first keyDown is input 2. Work out the numbers of a new case the same way.
    const Case cases[] = {
        {"frames out of order", Replace(kGood, "\"frame\":2,", "\"frame\":3,"),
         "record 3: frame 3 where frame 2 was due: the frames are out of order"},
        {"a frame twice", Replace(kGood, "\"frame\":3,", "\"frame\":2,"),
         "record 4: frame 2 where frame 3 was due: the frames are out of order"},
        {"a frame number as text", Replace(kGood, "\"frame\":2,", "\"frame\":\"2\","),
         "record 3: \"frame\" must be a whole number"},
        {"a zero frame length", Replace(kGood, "\"dt\":0.02", "\"dt\":0"),
         "record 3: \"dt\" must be more than 0 and at most 1 second"},
        {"a frame length over a second", Replace(kGood, "\"dt\":0.02", "\"dt\":7"),
         "record 3: \"dt\" must be more than 0 and at most 1 second"},
        {"a frame length as text", Replace(kGood, "\"dt\":0.02", "\"dt\":\"fast\""),
         "record 3: \"dt\" must be a frame length in seconds"},
        {"a number too large", tooLarge, "not a replay (" + JsonSays(tooLarge) + ")"},
        {"an unknown input", Replace(kGood, "{\"keyDown\":\"1\"}", "{\"jump\":1}"),
         "record 3: input 2: unknown input \"jump\""},
        {"two actions in one input",
         Replace(kGood, "{\"keyDown\":\"1\"}", "{\"keyDown\":\"1\",\"down\":[1,1]}"),
         "record 3: input 2: an input needs exactly one action"},
        {"a pointer without a position", Replace(kGood, "{\"up\":[10,20]", "{\"up\":[10]"),
         "record 3: input 1: \"up\" must be [x, y] (finite numbers)"},
        {"an empty key", Replace(kGood, "{\"keyDown\":\"1\"}", "{\"keyDown\":\"\"}"),
         "record 3: input 2: \"keyDown\" must be a key name"},
        {"a window mark that is not a switch", Replace(kGood, "\"window\":true}]}", "\"window\":1}]}"),
         "record 2: input 2: \"window\" must be true or false"},
        {"inputs that are not a list",
         Replace(kGood, "[{\"size\":[800,600]},{\"dump\":\"/\"}]", "{\"dump\":\"/\"}"),
         "record 4: \"in\" must be a list of inputs"},
        {"too many inputs in one frame", WithInputs(1025), "record 1: more than 1024 inputs in one frame"},
        {"an asset outside the folder", Replace(kGood, "Config/A.json", "../../etc/passwd"),
         "record 1: \"asset\" must be a path under the asset folder"},
        {"an asset without a digest", Replace(kGood, "\"fnv1a64\":\"0000000000000000\"", "\"fnv1a64\":7"),
         "record 1: \"fnv1a64\" must be a digest"},
        {"too many assets", WithAssets(4097), "record 4097: more than 4096 asset records"},
        {"a record after the closing one",
         Replace(kGood, "{\"in\":[{\"keyDown\":\"Escape\",\"window\":true}]}",
                 "{\"in\":[]},{\"frame\":4,\"dt\":0.1,\"in\":[]}"),
         "record 6: comes after the record that closes the session"},
        {"an end that counts otherwise", Replace(kGood, "\"frames\":3", "\"frames\":9"),
         "the end counts 9 frames, the file holds 3"},
        {"no end", Replace(kGood, ",\"end\":{\"frames\":3}", ""),
         "\"end\" must hold the number of \"frames\""},
        {"no records", Replace(kGood, "\"records\":[", "\"records\":7,\"x\":["),
         "\"records\" must be a list"},
        {"no size", Replace(kGood, "\"size\":[640,360],", ""), "\"size\" must be [w, h] in pixels"},
        {"a format as text", Replace(kGood, "\"format\":1", "\"format\":\"1\""),
         "\"format\" must be a whole number"},
        {"a machine line of no level",
         Replace(kGood, "{\"dump\":\"/\"}", "{\"log\":\"x\",\"level\":\"loud\"}"),
         "record 4: input 2: \"level\" must be info, warning or error"},
        {"not a replay at all", "[1, 2, 3]", "not a replay (no \"format\")"},
        {"not JSON", "\x01\x02garbage", "not a replay (" + JsonSays("\x01\x02garbage") + ")"},
        {"empty", "", "not a replay (" + JsonSays("") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Replay::Parse(c.text, false, error));
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
    // A file past the size limit is refused before it is read.
    testing_support::TempDir dir{"prismgun-replay"};
    const std::filesystem::path huge = dir.root() / "huge.replay";
    // The temporary stream closes at the end of this statement, so the resize works on a finished
    // file. It grows to 33554433 bytes, one over the limit. The lone "{" would be refused as bad
    // JSON if it were parsed, so the message shows which check came first.
    std::ofstream(huge) << "{";
    std::filesystem::resize_file(huge, (32u << 20) + 1);
    std::string error;
    EXPECT_FALSE(Replay::Load(huge.string(), false, error));
    EXPECT_EQ(error, "larger than 32 MB");
}

TEST(ReplayFileTest, AFileCutAnywhereIsRefusedOrPlaysWhatItHoldsAndNeverCrashes) {
    // Every byte position; with --replay-anyway a cut after whole records keeps them.
    for (size_t n = 0; n + 1 < kGood.size(); ++n) {
        SCOPED_TRACE(n);
        // The longest cut tried drops the last brace and the newline after it. A cut that lost
        // only the newline would still be a whole replay and the strict Parse would accept it, so
        // the loop stops one short of that.
        const std::string cut = kGood.substr(0, n);
        std::string error;
        EXPECT_FALSE(Replay::Parse(cut, false, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        std::string anywayError;
        // Either outcome passes: the reader may still refuse a cut, but what it returns must be
        // marked incomplete and hold no more than the whole file's four records.
        if (const std::optional<Replay> r = Replay::Parse(cut, true, anywayError)) {
            EXPECT_FALSE(r->complete);
            EXPECT_LE(r->records.size(), 4u);
        }
    }
    // Cut after the line of frame 2: two frames play.
    const std::string cut = kGood.substr(0, kGood.find("{\"frame\":3"));
    // The cut text ends in the comma and newline after frame 2. The message counts 2 records, the
    // frames alone, while the refusals above number the asset record as well.
    std::string error;
    EXPECT_FALSE(Replay::Parse(cut, false, error));
    EXPECT_EQ(error,
              "cut off after 2 records (the session did not close it); --replay-anyway plays what it holds");
    const std::optional<Replay> r = Replay::Parse(cut, true, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->records.size(), 2u);
}

TEST(ReplayFileTest, OtherAssetsAndOtherFormatsAreNamed) {
    TempAssets assets;
    assets.Write("Config/A.json", "{\"a\": 1}");
    const std::string digest = Fnv1a64("{\"a\": 1}");
    const std::string good = Replace(kGood, "0000000000000000", digest);
    std::string error;
    std::optional<Replay> r = Replay::Parse(good, false, error);
    ASSERT_TRUE(r) << error;
    // An empty string means that nothing differs. Mismatch looks at the asset files at each call,
    // which is why one parsed replay gives three answers as the file is kept, changed and removed.
    EXPECT_EQ(r->Mismatch(), "");

    assets.Write("Config/A.json", "{\"a\": 2}");
    EXPECT_EQ(r->Mismatch(), "recorded with other assets: Config/A.json differs");
    std::filesystem::remove(assets.root() / "Config/A.json");
    EXPECT_EQ(r->Mismatch(), "recorded with other assets: Config/A.json is missing here");

    // Another format number still parses, and Mismatch is what reports it. The asset is gone from
    // the disk by now, yet the message names the format: that is told ahead of an asset
    // difference.
    r = Replay::Parse(Replace(good, "\"format\":1", "\"format\":2"), false, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->Mismatch(),
              "recorded in replay format 2; this game (" + std::string(GameVersion()) + ") reads format 1");
    // A negative format is shown as "?" instead of the number itself.
    r = Replay::Parse(Replace(good, "\"format\":1", "\"format\":-3"), false, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->Mismatch(),
              "recorded in replay format ?; this game (" + std::string(GameVersion()) + ") reads format 1");
}

TEST(ReplayFileTest, TheRecorderWritesAsItGoesAndClosesTheEnd) {
    TempAssets dir;
    dir.Write("Config/B.json", "{}");
    // The relative form and the trailing slash must not leak into the recorded name, which is
    // still expected below as Config/B.json.
    Resources::SetRoot(std::filesystem::relative(dir.root()) / ""); // as "--assets some/dir/" names it
    const std::filesystem::path file = dir.root() / "r.json";
    World world;
    std::string error;
    auto rec = ReplayRecorder::Open(file.string(), Vec2(640, 360), error);
    ASSERT_TRUE(rec) << error;
    // Read after Open so that the recorder notes the file. The name is given without its extension
    // and recorded with it.
    ASSERT_TRUE(Resources::ReadText("Config/B"));
    rec->WindowInput({InputEvent::Kind::PointerDown, Vec2(5, 6), {}});
    Input::Feed({InputEvent::Kind::KeyDown, {}, "2"}); // a script's or the autoplayer's
    // Frame closes a record with what has come in since the last call: the pointer and key above
    // belong to frame 1, the size and dump below to frame 2. Moving an input across a Frame call
    // moves it to another record.
    rec->Frame(1, 0.25f);
    rec->Size(Vec2(640, 360)); // unchanged: not recorded
    rec->Size(Vec2(800, 600));
    rec->Dump("Player");
    // A sixtieth has no exact binary form, unlike 0.25, so this is the length that shows whether
    // enough digits are written.
    rec->Frame(2, 1.0f / 60.0f);

    // Mid-session the temporary file beside the target is a cut-off replay whose frames so far
    // are all on the disk; the target appears only when the session closes.
    EXPECT_EQ(rec->TempPath().parent_path(), file.parent_path());
    EXPECT_FALSE(std::filesystem::exists(file));
    std::optional<Replay> partial = Replay::Parse(ReadAll(rec->TempPath()), true, error);
    ASSERT_TRUE(partial) << error;
    EXPECT_EQ(partial->records.size(), 2u);

    // Comes after the last Frame, so it ends up in the closing record, the one read back with
    // frame 0.
    rec->WindowInput({InputEvent::Kind::KeyDown, {}, "Escape"});
    // An empty string is success. Close has to come before the strict reading below, which needs
    // both the end and the file under its final name.
    EXPECT_EQ(rec->Close(), "");
    // The recorder is destroyed here and the Feed at the end of the test runs without it; a hook
    // left behind would reach a dead object.
    rec.reset();
    const std::optional<Replay> r = Replay::Parse(ReadAll(file), false, error);
    ASSERT_TRUE(r) << error;
    ASSERT_EQ(r->assets.size(), 1u);
    EXPECT_EQ(r->assets[0].path, "Config/B.json");
    EXPECT_EQ(r->assets[0].digest, Fnv1a64("{}"));
    ASSERT_EQ(r->records.size(), 3u);
    const auto& f1 = r->records[0].items;
    ASSERT_EQ(f1.size(), 2u);
    EXPECT_TRUE(f1[0].window);
    EXPECT_EQ(f1[0].event.pos, Vec2(5, 6));
    EXPECT_FALSE(f1[1].window);
    EXPECT_EQ(f1[1].event.key, "2");
    EXPECT_EQ(r->records[0].dt, 0.25f);
    EXPECT_EQ(r->records[1].dt, 1.0f / 60.0f) << "frame lengths come back to the bit";
    ASSERT_EQ(r->records[1].items.size(), 2u);
    EXPECT_EQ(r->records[1].items[0].size, Vec2(800, 600));
    EXPECT_EQ(r->records[1].items[1].target, "Player");
    EXPECT_EQ(r->records[2].frame, 0);
    EXPECT_EQ(r->records[2].items[0].event.key, "Escape");

    // Closed, the recorder no longer notes what the game is fed.
    Input::Feed({InputEvent::Kind::KeyDown, {}, "3"});
}

TEST(ReplayPlayerTest, WindowInputsPassTheWindowKeysAndTheRestGoesStraightIn) {
    const std::string text = R"({"format":1,"size":[640,360],"records":[
{"frame":1,"dt":0.1,"in":[{"keyDown":"Escape","window":true},{"keyUp":"Escape","window":true},
  {"down":[3,4],"window":true},{"up":[3,4],"window":true}]},
{"frame":2,"dt":0.1,"in":[{"move":[7,8],"window":true},{"down":[7,8],"window":true},{"keyDown":"1"},
  {"log":"controller connected: pad","level":"info"}]},
{"frame":3,"dt":0.1,"in":[{"up":[7,8],"window":true},{"keyUp":"1"},{"keyDown":"Escape","window":true}]},
{"in":[{"keyDown":"Escape","window":true}]}
],"end":{"frames":3}})";
    std::string error;
    const std::optional<Replay> replay = Replay::Parse(text, false, error);
    ASSERT_TRUE(replay) << error;
    World world;
    world.CreateObject("Logger").AddComponent<InputLogger>();
    Trace trace;
    RunOptions options;
    // The options hold a pointer to the value inside the optional, so replay must outlive the run.
    options.replay = &*replay;
    options.trace = &trace;
    EXPECT_EQ(RunHeadless(world, options), 0);
    // The closing record feeds its Escape but runs no frame: four records give three frames, and 3
    // x 0.1 = 0.3 seconds of time.
    EXPECT_EQ(world.frameCount(), 3);
    EXPECT_NEAR(world.time(), 0.3, 1e-6);
    std::vector<std::string> texts;
    for (const auto& r : trace.Records()) {
        // The controller line is logged while the inputs are fed, before the game's Update in
        // frame 2, so it stands ahead of the press although it comes last in the record.
        texts.push_back(r["text"]);
    }
    // The click that resumes does not reach the game; Escape never does; the last two pause and quit.
    // The recorded machine's line is said where it came.
    const std::vector<std::string> expected = {"game paused (Escape again quits)",
                                               "game resumed",
                                               "controller connected: pad",
                                               "press at 7,8",
                                               "key 1",
                                               "game paused (Escape again quits)",
                                               "quit from the pause"};
    EXPECT_EQ(texts, expected);
}

} // namespace

// The play report: the collector turns a run's game events into levels (stages timed, shots
// counted, a level still in play left out), and the page shows each level's figures as medians
// with their range over the runs, one section of plots per level, well formed, with nothing fetched.
#include "game/report/PlayReport.h"

#include "engine/object/World.h"
#include "engine/services/Events.h"
#include "tests/support/HtmlCheck.h"

#include <gtest/gtest.h>

namespace Report = Vantrok::GameLogic::Report;
using testing_support::CountOf;
using testing_support::HtmlElements;

namespace {

// Two sources feed one LevelRun: level_end's payload gives shots and taken, while the shot events
// fill takenPerShot and the figures worked out from it. The payload says 3 shots and 6 balls
// although four shots with 9 balls were sent, so the checks below tell the two sources apart.
TEST(RunCollectorTest, GathersLevelsFromTheEventsWithTheirStagesTimed) {
    engine::World world;
    Report::RunCollector collector;
    // Stages are timed in the World's game time: at half a second a frame, wait(2) and wait(4)
    // give stage 1 its 3.0 s, and wait(1) gives stage 2 its 0.5 s.
    const auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            world.Frame(0.5f);
        }
    };
    engine::Events::Emit("shot", {{"taken", 9}}); // before any level: not counted
    engine::Events::Emit("level_start", {{"level", 3}, {"name", "Level3"}, {"colour", "Green"}});
    engine::Events::Emit("stage_start", {{"stage", 1}});
    wait(2);
    engine::Events::Emit("shot", {{"taken", 4}});
    engine::Events::Emit("shot", {{"taken", 0}});
    wait(4);
    engine::Events::Emit("shot", {{"taken", 3}, {"ahead", 3}}); // on the walk, at stage 2's enemies
    engine::Events::Emit("stage_start", {{"stage", 2}});
    engine::Events::Emit("shot", {{"taken", 2}, {"ahead", 0}});
    wait(1);
    engine::Events::Emit("level_end",
                         {{"level", 3}, {"result", "lost"}, {"seconds", 3.5}, {"shots", 3}, {"taken", 6}});
    engine::Events::Emit("level_start", {{"level", 3}, {"name", "Level3"}, {"colour", "Green"}});
    engine::Events::Emit("shot", {{"taken", 5}}); // the retry is still in play

    const Report::PlayRun run = collector.Take();
    // The assertion stops the test here, before levels[0] could be read from an empty list.
    ASSERT_EQ(run.levels.size(), 1u);
    const Report::LevelRun& l = run.levels[0];
    EXPECT_EQ(l.level, 3);
    EXPECT_EQ(l.name, "Level3");
    EXPECT_FALSE(l.won);
    EXPECT_EQ(l.seconds, 3.5);
    EXPECT_EQ(l.shots, 3);
    EXPECT_EQ(l.taken, 6);
    EXPECT_EQ(l.takenPerShot, (std::vector<int>{4, 0, 3, 2}));
    // Only the shot with "ahead" 3 counts; a zero and a missing "ahead" both leave the number
    // alone.
    EXPECT_EQ(l.shotsAhead, 1);
    EXPECT_EQ(l.Misses(), 1);
    // (4 + 0 + 3 + 2) / 4 = 2.25: the miss stays in the divisor, and the payload's 6 / 3 is not
    // used.
    EXPECT_DOUBLE_EQ(l.BallsPerShot(), 2.25);
    ASSERT_EQ(l.stageSeconds.size(), 2u);
    EXPECT_NEAR(l.stageSeconds[0], 3.0, 1e-6);
    EXPECT_NEAR(l.stageSeconds[1], 0.5, 1e-6);
}

// Builds a finished try by hand. The taken and shotsAhead fields keep their defaults, so a test
// that needs them must set them itself.
Report::LevelRun Level(int level, const std::string& name, bool won, double seconds, std::vector<int> shots,
                       std::vector<double> stages) {
    Report::LevelRun l;
    l.level = level;
    l.name = name;
    l.finished = true;
    l.won = won;
    l.seconds = seconds;
    // The size is read before the vector is moved from on the next line.
    l.shots = static_cast<int>(shots.size());
    l.takenPerShot = std::move(shots);
    l.stageSeconds = std::move(stages);
    return l;
}

TEST(PlayReportTest, ThePageShowsMediansRangesAndOneSectionOfPlotsPerLevel) {
    std::vector<Report::PlayRun> runs(3);
    runs[0].seed = 5;
    runs[0].levels = {Level(1, "Level1", true, 10.0, {3, 0, 5}, {4.0, 6.0}),
                      Level(2, "<Boss & Co>", true, 20.0, {1, 1}, {8.0, 12.0})};
    runs[1].seed = 6;
    // Run two loses level 2 and then wins it, and run three has no level 2, so that level's three
    // tries do not match the three runs one to one.
    runs[1].levels = {Level(1, "Level1", true, 14.0, {2, 2, 0, 0}, {5.0, 9.0}),
                      Level(2, "<Boss & Co>", false, 6.0, {0}, {6.0}),
                      Level(2, "<Boss & Co>", true, 24.0, {4, 4, 4}, {10.0, 14.0})};
    runs[2].seed = 7;
    runs[2].levels = {Level(1, "Level1", true, 12.0, {6, 6}, {5.0, 7.0})};
    const std::string html = Report::PlayReportHtml(runs);

    EXPECT_EQ(testing_support::HtmlStructureProblem(html), "");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos) << "nothing is fetched";
    EXPECT_NE(html.find("3 runs of the autoplayer (seed 5 to 7"), std::string::npos);

    const auto rows = HtmlElements(html, "tr");
    ASSERT_EQ(rows.size(), 3u) << "a head and one row per level";
    const std::string& one = rows[1].inner;
    EXPECT_NE(one.find("<td>3 of 3</td>"), std::string::npos) << one;
    // Wins at 10, 14 and 12 s sort to 10, 12, 14, which puts 12.0 in the middle.
    EXPECT_NE(one.find("12.0 <span class=\"range\">(10.0&#8211;14.0)</span>"), std::string::npos) << one;
    EXPECT_NE(one.find("<td>1 <span class=\"range\">(0&#8211;2)</span></td>"), std::string::npos)
        << "misses: 1, 2 and 0: " << one;
    // Each stage has its own median: 4, 5, 5 gives 5 and 6, 9, 7 gives 7.
    EXPECT_NE(one.find("5.0 / 7.0"), std::string::npos) << "median stage times: " << one;
    const std::string& two = rows[2].inner;
    EXPECT_NE(two.find("&lt;Boss &amp; Co&gt;"), std::string::npos) << "names are escaped: " << two;
    EXPECT_NE(two.find("<td>2 of 3</td>"), std::string::npos) << "the lost try counts: " << two;
    // With an even count the median is the mean of the middle two, (20 + 24) / 2 = 22; the 6 s
    // loss would have made it 20 and started the range at 6.
    EXPECT_NE(two.find("22.0 <span class=\"range\">(20.0&#8211;24.0)</span>"), std::string::npos)
        << "time to win leaves the loss out: " << two;

    const auto sections = HtmlElements(html, "section", "class=\"level\"");
    ASSERT_EQ(sections.size(), 2u);
    for (const auto& s : sections) {
        EXPECT_EQ(HtmlElements(s.inner, "svg").size(), 3u);
    }
    // Level 1's first run: two bars and a miss; three tries of stages; a dot a run on each spread row.
    const auto shots = HtmlElements(sections[0].inner, "svg", "data-figure=\"balls-per-shot\"");
    ASSERT_EQ(shots.size(), 1u);
    // The other runs' shots, {2, 2, 0, 0} and {6, 6}, would raise these counts if they were drawn
    // too.
    EXPECT_EQ(CountOf(shots[0].inner, "class=\"bar\""), 2);
    EXPECT_EQ(CountOf(shots[0].inner, "class=\"miss\""), 1);
    const auto stages = HtmlElements(sections[0].inner, "svg", "data-figure=\"time-per-stage\"");
    ASSERT_EQ(stages.size(), 1u);
    // One title for each stage of each try: 3 x 2 = 6.
    EXPECT_EQ(CountOf(stages[0].inner, "<title>"), 6);
    const auto spread = HtmlElements(sections[1].inner, "svg", "data-figure=\"spread\"");
    ASSERT_EQ(spread.size(), 1u);
    EXPECT_EQ(CountOf(spread[0].inner, "class=\"run\""), 2 + 3 + 3 + 3) << "two wins, three tries";
}

// Only whether a problem is reported is compared, not its wording. The good cases hold what a
// plain matching of opening and closing tags would refuse: meta never closes, rect closes itself,
// and the ">" inside style is text.
TEST(HtmlCheckTest, FindsTagsThatCloseOutOfOrderOrNever) {
    struct Case {
        const char* html;
        bool good;
    };
    const Case cases[] = {
        {"<p><b>x</b></p>", true},
        {"<meta charset=\"utf-8\"><svg><rect/></svg>", true},
        {"<style>a > b { }</style><p></p>", true},
        {"<p><b>x</p></b>", false},
        {"<p>", false},
        {"</p>", false},
        {"<p>a < b</p>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(testing_support::HtmlStructureProblem(c.html).empty(), c.good);
    }
}

} // namespace

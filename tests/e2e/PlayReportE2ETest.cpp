// The play report from real runs: five autoplayed levels, each with one level_start and one
// level_end that agree with its printed level line, give a well-formed page with a table row and a
// section of three filled plots per level, in level order; and the autoplayer's seed varies
// its play while the same seed (or none) plays the same every time.
#include "engine/headless/Trace.h"
#include "engine/resources/Resources.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/report/ReportRuns.h"
#include "tests/support/GameSession.h"
#include "tests/support/HtmlCheck.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

namespace Report = Vantrok::GameLogic::Report;
using testing_support::CountOf;
using testing_support::HtmlElements;

namespace {

TEST(PlayReportE2ETest, FiveAutoplayedLevelsGiveAPageWithEachLevelsPlots) {
    engine::Resources::SetRoot(testing_support::RepoAssets());
    Report::ReportRunSettings settings; // each run empties the managers and boots afresh
    settings.levels = 5;
    engine::Trace trace;
    std::vector<std::string> lines;
    settings.onLine = [&lines](int, const std::string& line) { lines.push_back(line); };
    const std::vector<Report::PlayRun> runs = Report::PlayReportRuns(settings);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_EQ(runs[0].levels.size(), 5u) << "one gathered level per level line";
    const std::string html = Report::PlayReportHtml(runs);

    // Each level line has one level_start and one level_end in the trace, saying the same.
    std::vector<nlohmann::json> starts, ends;
    for (const nlohmann::json& r : trace.Records()) {
        if (r["type"] == "event" && r["name"] == "level_start") {
            starts.push_back(r["data"]);
        } else if (r["type"] == "event" && r["name"] == "level_end") {
            ends.push_back(r["data"]);
        }
    }
    ASSERT_EQ(starts.size(), 5u);
    ASSERT_EQ(ends.size(), 5u);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        int level = 0, shots = 0, taken = 0;
        double seconds = 0.0;
        char result[8] = {};
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "level %d: %7s in %lf s, %d shots, %d balls taken", &level,
                              result, &seconds, &shots, &taken),
                  5);
        EXPECT_EQ(level, static_cast<int>(i) + 1);
        EXPECT_EQ(starts[i]["level"], level);
        EXPECT_EQ(starts[i]["name"], "Level" + std::to_string(level));
        EXPECT_EQ(ends[i]["level"], level);
        EXPECT_EQ(ends[i]["result"], result);
        EXPECT_EQ(ends[i]["shots"], shots);
        EXPECT_EQ(ends[i]["taken"], taken);
        // The autoplayer's clock starts at its tap, the game's at the frame that tap reaches.
        EXPECT_NEAR(ends[i]["seconds"].get<double>(), seconds, 0.1);
    }

    EXPECT_EQ(testing_support::HtmlStructureProblem(html), "");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(HtmlElements(html, "tr").size(), 6u);
    const auto sections = HtmlElements(html, "section", "class=\"level\"");
    ASSERT_EQ(sections.size(), 5u);
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::string n = std::to_string(i + 1);
        EXPECT_NE(sections[i].inner.find("<h2>Level " + n + ": Level" + n + "</h2>"), std::string::npos);
        const auto shots = HtmlElements(sections[i].inner, "svg", "balls-per-shot");
        const auto stages = HtmlElements(sections[i].inner, "svg", "time-per-stage");
        const auto spread = HtmlElements(sections[i].inner, "svg", "spread");
        ASSERT_EQ(shots.size() + stages.size() + spread.size(), 3u);
        EXPECT_EQ(CountOf(shots[0].inner, "class=\"bar\"") + CountOf(shots[0].inner, "class=\"miss\""),
                  runs[0].levels[i].shots)
            << "a mark a shot";
        EXPECT_GE(CountOf(stages[0].inner, "<title>stage "), 2);
        EXPECT_EQ(CountOf(spread[0].inner, "class=\"run\""), 4) << "one won run on four rows";
    }
}

// The trace's shot events of six seconds of level 1 with this seed.
std::vector<std::string> Shots(std::optional<std::uint32_t> seed) {
    engine::Trace trace;
    testing_support::GameSession game;
    auto* player = game.world().CreateObject("AutoPlayer").AddComponent<Vantrok::GameLogic::AutoPlayer>();
    if (seed) {
        player->SetSeed(*seed);
    }
    game.RunUntil([] { return false; }, 6.0);
    std::vector<std::string> out;
    for (const std::string& l : trace.lines()) {
        if (l.find("\"name\":\"shot\"") != std::string::npos) {
            out.push_back(l);
        }
    }
    return out;
}

TEST(PlayReportE2ETest, SeedsVaryTheAutoplayerAndTheSameSeedPlaysTheSame) {
    const std::vector<std::string> plain = Shots(std::nullopt);
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ(Shots(std::nullopt), plain);
    const std::vector<std::string> one = Shots(1);
    EXPECT_EQ(Shots(1), one);
    EXPECT_NE(one, plain);
    EXPECT_NE(Shots(2), one);
}

} // namespace

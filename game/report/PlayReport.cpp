/*
 * Turns game events into figures per level and renders them as one HTML page. RunCollector fills a
 * LevelRun between "level_start" and "level_end", then moves it into the PlayRun that Take hands
 * over. PlayReportHtml groups the attempts of several runs by level number and writes a table row
 * and three SVG plots for each level. The helpers in the unnamed namespace build text and SVG as
 * strings, and SpreadOf supplies medians and ranges to both the table and the spread plot.
 */
#include "game/report/PlayReport.h"

#include "engine/services/Events.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace Vantrok::GameLogic::Report {

// Counted from the shot events, so a shot whose "taken" was 0 or absent is a miss.
int LevelRun::Misses() const {
    return static_cast<int>(std::count(takenPerShot.begin(), takenPerShot.end(), 0));
}

// Divides by the number of shot events, not by the total that "level_end" reports. Shots that took
// 3, 0 and 3 balls give 6 / 3 = 2.0.
double LevelRun::BallsPerShot() const {
    if (takenPerShot.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (int n : takenPerShot) {
        sum += n;
    }
    return sum / static_cast<double>(takenPerShot.size());
}

// ---------------- gathering ----------------

RunCollector::RunCollector() {
    // The listener captures this, so the collector must stay at one address while registered; that
    // is why it cannot be copied and why the destructor removes the listener.
    token_ = engine::Events::AddListener([this](std::string_view name, const nlohmann::json& data) {
        const double now = engine::Time::timeAsDouble();
        if (name == "level_start") {
            // Replaces a level that is still open: one that starts again before its end leaves no
            // record of the earlier attempt.
            current_.emplace();
            // value() returns the default for a missing key only; a value of a type that cannot be
            // converted throws.
            current_->level = data.value("level", 0);
            current_->name = data.value("name", "");
            levelStart_ = now;
            // Negative means no stage has started yet, so a stage that starts at time 0.0 still
            // counts.
            stageStart_ = -1.0;
            return;
        }
        // Events outside a level are dropped, which also guards each use of current_ below.
        if (!current_) {
            return;
        }
        if (name == "stage_start") {
            // A stage is closed by the start of the next. Stages starting at 2.0 and 7.5 in a
            // level ending at 10.0 last 5.5 and 2.5 seconds.
            if (stageStart_ >= 0.0) {
                current_->stageSeconds.push_back(now - stageStart_);
            }
            stageStart_ = now;
        } else if (name == "shot") {
            current_->takenPerShot.push_back(data.value("taken", 0));
            // Counts shots, not balls: a shot with "ahead" 3 adds 1.
            current_->shotsAhead += data.value("ahead", 0) > 0 ? 1 : 0;
        } else if (name == "level_end") {
            // The last stage has no successor to close it, so the end of the level does.
            if (stageStart_ >= 0.0) {
                current_->stageSeconds.push_back(now - stageStart_);
            }
            current_->finished = true;
            current_->won = data.value("result", "") == "won";
            // Without "seconds" in the event, the time since "level_start" is used.
            current_->seconds = data.value("seconds", now - levelStart_);
            current_->shots = data.value("shots", 0);
            current_->taken = data.value("taken", 0);
            run_.levels.push_back(std::move(*current_));
            // Moving out leaves the optional engaged; without the reset, later events would be
            // added to an emptied level.
            current_.reset();
        }
    });
}

RunCollector::~RunCollector() {
    engine::Events::RemoveListener(token_);
}

// Hands the finished levels over and starts an empty run, so a second call returns only levels
// finished since. The seed is left unset for the caller to fill in. A level in play stays in
// current_ and joins the run when it ends.
PlayRun RunCollector::Take() {
    PlayRun out = std::move(run_);
    run_ = {};
    return out;
}

// ---------------- the page ----------------

namespace {

// With n at 0 the other three are placeholders, not figures, so readers test n first.
struct Spread {
    double min = 0.0, median = 0.0, max = 0.0;
    size_t n = 0;
};

// Takes its own copy because it sorts; the caller's values keep their order.
Spread SpreadOf(std::vector<double> v) {
    Spread s;
    s.n = v.size();
    if (v.empty()) {
        return s;
    }
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    const size_t m = v.size() / 2;
    // The middle value for an odd count, the mean of the middle two for an even one: 2, 4, 9 gives
    // 4, and 2, 4, 6, 9 gives 5.
    s.median = v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
    return s;
}

// snprintf cuts the text to 63 characters and the terminator, so a huge value is shortened rather
// than written past the buffer.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Builds a new string in one pass, so the ampersand of an entity it has just written is not
// escaped again. Single quotes pass through: the result suits element text and double-quoted
// attributes.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// "median" alone for one value, "median (min to max)" for several.
std::string Cell(const Spread& s, int decimals) {
    // A dash marks a figure without values, such as the time to win of a level that no run won.
    if (s.n == 0) {
        return "&#8211;";
    }
    std::string text = Fixed(s.median, decimals);
    if (s.n > 1) {
        text += " <span class=\"range\">(" + Fixed(s.min, decimals) + "&#8211;" + Fixed(s.max, decimals) +
                ")</span>";
    }
    return text;
}

// Indexed by stage number modulo the array size, in both bars and legend, so the two agree; the
// seventh stage repeats the first colour.
constexpr const char* kStageColours[] = {"#d9534f", "#4a7bd0", "#49a85a", "#d46fb8", "#e0a030", "#7a6bd0"};
constexpr int kPlotWidth = 420;
constexpr int kPlotHeight = 170;

// The viewBox has the same numbers as the width and height, so plot coordinates are pixels. The
// caller appends the closing tag.
std::string SvgOpen(const char* figure, int height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" data-figure=\"" + std::string(figure) +
           "\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(kPlotWidth) + " " + std::to_string(height) + "\">";
}

// The y given is the text's baseline. The string goes in unescaped, so callers pass only fixed
// words and formatted numbers.
std::string Text(double x, double y, const std::string& s, const char* anchor = "start") {
    return "<text x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(y, 1) + "\" text-anchor=\"" + anchor + "\">" + s +
           "</text>";
}

// Balls each shot took off, in shot order, one bar a shot (the first attempt); a miss is a red tick.
std::string ShotsPlot(const LevelRun& run) {
    std::string svg = SvgOpen("balls-per-shot", kPlotHeight);
    // The margins hold the scale on the left and the caption below, leaving an area 376 wide and
    // 136 high.
    const double left = 36, right = kPlotWidth - 8, top = 10, bottom = kPlotHeight - 24;
    // At least 1, because the bar heights are divided by it and all shots may have missed. The
    // empty case is split off because max_element would then return the end iterator, which must
    // not be read.
    const int most = std::max(1, run.takenPerShot.empty()
                                     ? 1
                                     : *std::max_element(run.takenPerShot.begin(), run.takenPerShot.end()));
    svg += "<line class=\"axis\" x1=\"" + Fixed(left, 1) + "\" y1=\"" + Fixed(bottom, 1) + "\" x2=\"" +
           Fixed(right, 1) + "\" y2=\"" + Fixed(bottom, 1) + "\"/>";
    svg += Text(left - 4, top + 8, std::to_string(most), "end") + Text(left - 4, bottom, "0", "end");
    const size_t n = run.takenPerShot.size();
    // Shots share the width evenly: 94 shots get 4 pixels each, of which the bar fills 3.2 and the
    // rest is a gap.
    const double step = n > 0 ? (right - left) / static_cast<double>(n) : 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int v = run.takenPerShot[i];
        const double x = left + step * static_cast<double>(i);
        // A bar of height 0 would not show, so a miss gets a tick of fixed height on the axis.
        if (v == 0) {
            svg += "<rect class=\"miss\" x=\"" + Fixed(x, 2) + "\" y=\"" + Fixed(bottom - 3, 1) +
                   "\" width=\"" + Fixed(std::max(1.0, step * 0.8), 2) + "\" height=\"3\"/>";
            continue;
        }
        // Scaled to the best shot: if that took 8 balls, one of 2 is 136 * 2 / 8 = 34 high. SVG's
        // y grows downwards, so the bar starts at bottom - h.
        const double h = (bottom - top) * v / most;
        svg += "<rect class=\"bar\" x=\"" + Fixed(x, 2) + "\" y=\"" + Fixed(bottom - h, 2) + "\" width=\"" +
               Fixed(std::max(1.0, step * 0.8), 2) + "\" height=\"" + Fixed(h, 2) + "\"/>";
    }
    svg += Text((left + right) / 2, kPlotHeight - 6, std::to_string(n) + " shots, in order", "middle");
    return svg + "</svg>";
}

// One row per attempt: its stages as coloured lengths of game time.
std::string StagesPlot(const std::vector<const LevelRun*>& attempts) {
    const int rowHeight = 16;
    // The 52 covers the top margin, axis, its labels and the legend below the rows. Two attempts
    // need 84 and get the minimum of 85; three get 100.
    const int height = std::max(kPlotHeight / 2, 52 + rowHeight * static_cast<int>(attempts.size()));
    std::string svg = SvgOpen("time-per-stage", height);
    const double left = 56, right = kPlotWidth - 10;
    // Starts at 1 so that the division below holds when no attempt has stage times.
    double longest = 1.0;
    size_t stages = 0;
    for (const LevelRun* r : attempts) {
        stages = std::max(stages, r->stageSeconds.size());
        double total = 0.0;
        for (double s : r->stageSeconds) {
            total += s;
        }
        // All rows share the longest attempt's scale, so their lengths compare. With 60 s as the
        // longest, a 20 s stage is 354 * 20 / 60 = 118 wide.
        longest = std::max(longest, total);
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
        const double y = 8 + rowHeight * static_cast<double>(i);
        svg += Text(left - 6, y + 11, "try " + std::to_string(i + 1), "end");
        double x = left;
        for (size_t s = 0; s < attempts[i]->stageSeconds.size(); ++s) {
            const double w = (right - left) * attempts[i]->stageSeconds[s] / longest;
            svg += "<rect x=\"" + Fixed(x, 2) + "\" y=\"" + Fixed(y, 1) + "\" width=\"" +
                   Fixed(std::max(w, 0.5), 2) + "\" height=\"" + std::to_string(rowHeight - 4) +
                   "\" fill=\"" + kStageColours[s % std::size(kStageColours)] + "\"><title>stage " +
                   std::to_string(s + 1) + ": " + Fixed(attempts[i]->stageSeconds[s], 2) +
                   " s</title></rect>";
            // Advances by the true width, not the drawn minimum of 0.5, so very short stages do
            // not push later ones off the time scale.
            x += w;
        }
    }
    const double axisY = 8 + rowHeight * static_cast<double>(attempts.size()) + 4;
    svg += "<line class=\"axis\" x1=\"" + Fixed(left, 1) + "\" y1=\"" + Fixed(axisY, 1) + "\" x2=\"" +
           Fixed(right, 1) + "\" y2=\"" + Fixed(axisY, 1) + "\"/>";
    svg += Text(left, axisY + 14, "0 s") + Text(right, axisY + 14, Fixed(longest, 1) + " s", "end");
    for (size_t s = 0; s < stages; ++s) { // the legend
        const double x = left + 70.0 * static_cast<double>(s);
        svg += "<rect x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(axisY + 22, 1) +
               "\" width=\"10\" height=\"10\" fill=\"" + kStageColours[s % std::size(kStageColours)] +
               "\"/>" + Text(x + 14, axisY + 31, "stage " + std::to_string(s + 1));
    }
    return svg + "</svg>";
}

// Each figure over the runs: a dot a run on its own scale, the median as a bar, min and max named.
std::string SpreadPlot(const std::vector<const LevelRun*>& attempts) {
    struct Row {
        const char* name;
        std::vector<double> values;
        int decimals;
    };
    // The loop below fills these rows by index, so their order must match it.
    std::vector<Row> rows = {
        {"time to win", {}, 1}, {"shots", {}, 0}, {"balls per shot", {}, 1}, {"misses", {}, 0}};
    for (const LevelRun* r : attempts) {
        // Lost attempts have no time to win but still count in the other three rows.
        if (r->won) {
            rows[0].values.push_back(r->seconds);
        }
        rows[1].values.push_back(r->shots);
        rows[2].values.push_back(r->BallsPerShot());
        rows[3].values.push_back(r->Misses());
    }
    std::string svg = SvgOpen("spread", kPlotHeight);
    const double left = 100, right = kPlotWidth - 50;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double y = 22 + 36 * static_cast<double>(i);
        const Spread s = SpreadOf(rows[i].values);
        svg += Text(left - 8, y + 4, rows[i].name, "end");
        svg += "<line class=\"axis\" x1=\"" + Fixed(left, 1) + "\" y1=\"" + Fixed(y, 1) + "\" x2=\"" +
               Fixed(right, 1) + "\" y2=\"" + Fixed(y, 1) + "\"/>";
        // Only the time to win can be empty, since every attempt adds a value to the other rows.
        if (s.n == 0) {
            svg += Text(left, y - 4, "no win");
            continue;
        }
        // Equal values would make the scale's span zero and X divide by it. Widening by 1 on both
        // sides puts them in the middle: 12 is drawn on a scale from 11 to 13, at x = 235.
        const double lo = s.min == s.max ? s.min - 1.0 : s.min;
        const double hi = s.min == s.max ? s.max + 1.0 : s.max;
        const auto X = [&](double v) { return left + (right - left) * (v - lo) / (hi - lo); };
        for (double v : rows[i].values) {
            svg += "<circle class=\"run\" cx=\"" + Fixed(X(v), 2) + "\" cy=\"" + Fixed(y, 1) + "\" r=\"4\"/>";
        }
        // Shifted left by half its width of 3, so the bar is centred on the median.
        svg += "<rect class=\"median\" x=\"" + Fixed(X(s.median) - 1.5, 2) + "\" y=\"" + Fixed(y - 9, 1) +
               "\" width=\"3\" height=\"18\"/>";
        svg += Text(X(s.min), y + 18, Fixed(s.min, rows[i].decimals), "middle");
        // With equal ends the second label would be printed over the first.
        if (s.max != s.min) {
            svg += Text(X(s.max), y + 18, Fixed(s.max, rows[i].decimals), "middle");
        }
    }
    return svg + "</svg>";
}

// The class names here must match those written by the plot functions and the page below.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", sans-serif; margin: 24px 32px; color: #222; background: #fafafa; }
h1 { margin: 0 0 4px 0; } h2 { margin: 28px 0 8px 0; font-size: 20px; }
table { border-collapse: collapse; margin-top: 16px; background: #fff; }
th, td { border: 1px solid #ccc; padding: 4px 10px; text-align: right; font-size: 14px; }
th { background: #eee; } td.name { text-align: left; }
.range { color: #777; font-size: 12px; }
.plots { display: flex; flex-wrap: wrap; gap: 16px; }
figure { margin: 0; background: #fff; border: 1px solid #ddd; padding: 6px; }
figcaption { font-size: 13px; color: #444; margin-bottom: 4px; }
svg text { font-size: 11px; fill: #444; }
.axis { stroke: #888; stroke-width: 1; }
.bar { fill: #4a7bd0; } .miss { fill: #d9534f; }
.run { fill: #4a7bd0; fill-opacity: 0.6; } .median { fill: #222; }
)";

} // namespace

// Expects runs in seed order and either all seeded or none, because the heading takes its seed
// range from the first and last run.
std::string PlayReportHtml(const std::vector<PlayRun>& runs) {
    // Holds pointers into runs, which stays unchanged for the whole call. The map's ordering lists
    // levels by ascending number, whatever order they were played in.
    std::map<int, std::vector<const LevelRun*>> byLevel;
    std::map<int, std::string> names;
    for (const PlayRun& run : runs) {
        for (const LevelRun& l : run.levels) {
            byLevel[l.level].push_back(&l);
            // If attempts carry different names for a level, the last one read is shown.
            names[l.level] = l.name;
        }
    }
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
         << "<title>Prism Gun play report</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
         << "<h1>Prism Gun play report</h1>\n<p class=\"summary\">" << runs.size() << " run"
         << (runs.size() == 1 ? "" : "s") << " of the autoplayer";
    if (!runs.empty() && runs.front().seed) {
        html << " (seed " << *runs.front().seed;
        if (runs.size() > 1) {
            html << " to " << *runs.back().seed;
        }
        html << ": reaction times and aim vary)";
    } else {
        html << " (no variation)";
    }
    html << ", " << byLevel.size() << " level" << (byLevel.size() == 1 ? "" : "s")
         << ". Figures are medians, with the range over the runs in brackets; game seconds.</p>\n";

    html << "<table class=\"levels\">\n<thead><tr><th>Level</th><th>Name</th><th>Won</th><th>Time to win "
            "(s)</th><th>Shots</th><th>Shots ahead</th><th>Balls per shot</th><th>Misses</th><th>Time per "
            "stage "
            "(s)</th></tr></thead>\n"
            "<tbody>\n";
    for (const auto& [level, attempts] : byLevel) {
        std::vector<double> win, shots, ahead, perShot, misses;
        // Attempts may have reached different stages, so the row has as many stage figures as the
        // longest one.
        size_t stages = 0;
        int won = 0;
        for (const LevelRun* r : attempts) {
            if (r->won) {
                ++won;
                win.push_back(r->seconds);
            }
            shots.push_back(r->shots);
            ahead.push_back(r->shotsAhead);
            perShot.push_back(r->BallsPerShot());
            misses.push_back(r->Misses());
            stages = std::max(stages, r->stageSeconds.size());
        }
        std::string stageCells;
        for (size_t s = 0; s < stages; ++s) {
            std::vector<double> v;
            for (const LevelRun* r : attempts) {
                // Each stage's median covers only the attempts that have it: stage times 5, 9 and
                // a lone 7 give "6.0 / 9.0".
                if (s < r->stageSeconds.size()) {
                    v.push_back(r->stageSeconds[s]);
                }
            }
            stageCells += (s > 0 ? " / " : "") + Fixed(SpreadOf(v).median, 1);
        }
        html << "<tr><td>" << level << "</td><td class=\"name\">" << Escape(names[level]) << "</td><td>"
             << won << " of " << attempts.size() << "</td><td>" << Cell(SpreadOf(win), 1) << "</td><td>"
             << Cell(SpreadOf(shots), 0) << "</td><td>" << Cell(SpreadOf(ahead), 0) << "</td><td>"
             << Cell(SpreadOf(perShot), 1) << "</td><td>" << Cell(SpreadOf(misses), 0) << "</td><td>"
             << stageCells << "</td></tr>\n";
    }
    html << "</tbody>\n</table>\n";

    // A level is in the map only because an attempt was added to it, so front() below has an
    // element.
    for (const auto& [level, attempts] : byLevel) {
        html << "<section class=\"level\" id=\"level-" << level << "\">\n<h2>Level " << level << ": "
             << Escape(names[level]) << "</h2>\n<div class=\"plots\">\n"
             << "<figure><figcaption>Balls per shot, first run</figcaption>" << ShotsPlot(*attempts.front())
             << "</figure>\n"
             << "<figure><figcaption>Time per stage</figcaption>" << StagesPlot(attempts) << "</figure>\n"
             << "<figure><figcaption>Spread over the runs</figcaption>" << SpreadPlot(attempts)
             << "</figure>\n"
             << "</div>\n</section>\n";
    }
    html << "</body>\n</html>\n";
    return html.str();
}

} // namespace Vantrok::GameLogic::Report

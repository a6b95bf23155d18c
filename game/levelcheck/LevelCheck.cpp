/*
 * Checks every configured level and reports one line for each, first by inspecting its template
 * and then, if that found nothing and play is asked for, by running it. CheckLevels reads the
 * configuration, boots the game once to measure the player's rig, and compares the enemy positions
 * of each template with those measurements. A played level runs twice, each time in a fresh
 * Session: once with the autoplayer, which has to win, and once idle, which has to lose. Sessions
 * empty the process-wide managers, so two of them must not overlap. RunLevelCheck prints the lines
 * and turns the report into an exit code.
 */
#include "game/levelcheck/LevelCheck.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/core/Enums.h"
#include "game/core/GameMgr.h"
#include "game/core/LevelConfigReader.h"
#include "game/core/SingleBase.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/levels/LevelBase.h"
#include "game/levels/LevelStages.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/ui/UIMgr.h"

#include "engine/headless/Runner.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>

namespace Vantrok::GameLogic {

namespace {

using Level::EnemyStage;
using Level::FinishingStage;
using Level::LevelBase;
using Level::LevelStageBase;

// The fixed step passed to each frame: the time limits count game seconds, 60 frames to one,
// however fast the machine computes them.
constexpr float kFrame = 1.0f / 60.0f;
const engine::Vec2 kScreen{1280.0f, 720.0f};

std::string Format1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Height is ignored: points 3 m apart in x and 4 m apart in z are 5 m apart at any difference in
// y.
float Horizontal(const engine::Vec3& a, const engine::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Log lines of the warning and error levels while it lives, console off.
class LogCollector {
public:
    LogCollector() {
        // The listener captures `this`, which is why the class cannot be copied and why the
        // destructor must remove it.
        token_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            if (level != engine::LogLevel::Info) {
                lines.emplace_back(text);
            }
        });
    }
    ~LogCollector() { engine::Log::RemoveListener(token_); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;
    std::vector<std::string> lines;

private:
    int token_ = 0;
};

/// The game booted headless in a World of its own, with the process-wide managers emptied.
class Session {
public:
    Session() {
        // The managers are emptied before booting, so nothing an earlier session left in them
        // reaches this one.
        Mgr::SingletonRegistry::ResetAllForTests();
        engine::Analytics::ResetForTests();
        engine::Input::SetScreenSize(kScreen);
        booted_ = engine::Boot(world_);
    }
    // A destructor body runs before the members are destroyed, so the managers are emptied while
    // `world_` still exists.
    ~Session() { Mgr::SingletonRegistry::ResetAllForTests(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool booted() const { return booted_; }
    engine::World& world() { return world_; }

    /// Frames until `done` holds or `seconds` of game time pass; the game time when it held.
    std::optional<double> RunUntil(const std::function<bool()>& done, double seconds) {
        const double end = world_.time() + seconds;
        while (world_.time() < end) {
            // Tested before each frame, so a condition that already holds costs no frame.
            if (done()) {
                return world_.time();
            }
            world_.Frame(kFrame);
        }
        // The last frame may have reached both the condition and the time limit, so it is tested
        // once more. The result is the world's clock and not the time waited; callers that need a
        // duration subtract their own start.
        return done() ? std::optional<double>(world_.time()) : std::nullopt;
    }

    static bool PanelOpen(PanelType p) {
        // HasInstance comes first so that polling during the boot does not ask for a manager that
        // is not there yet.
        return Mgr::UIMgr::HasInstance() && Mgr::UIMgr::Instance().IsOpen(p);
    }

    /// Waits for the start panel, then puts level `index` in play in place of the start level.
    /// Empty when it is in play, else why not.
    std::string ReadyLevel(int index) {
        if (!booted_) {
            return "the game does not boot";
        }
        // Prefers the reason the levels manager recorded for not starting; the caller's general
        // wording is used when there is none.
        const auto why = [](const char* otherwise) {
            const std::string& start =
                Mgr::LevelsMgr::HasInstance() ? Mgr::LevelsMgr::Instance().startProblem() : std::string();
            return start.empty() ? std::string(otherwise) : "it cannot be put in play: " + start;
        };
        if (!RunUntil([] { return PanelOpen(PanelType::PanelMain); }, 10.0)) {
            return why("the level cannot be put in play: the start panel does not open");
        }
        Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
        // If the wanted level is already the current one it is used as booted. Otherwise the index
        // must be set before RestartLevel, and one frame runs before the result is tested.
        if (levels.currentLevelIndex != index) {
            levels.currentLevelIndex = index;
            levels.RestartLevel();
            world_.Frame(kFrame);
        }
        return levels.currentLevelGo.IsAlive() ? std::string() : why("the level cannot be put in play");
    }

private:
    engine::World world_;
    bool booted_ = false;
};

/// What the level rules are measured against, read from the booted game scene.
struct RigFacts {
    engine::Vec3 start{0.0f};  ///< the rig's position at the first stage
    engine::Mat4 levels{1.0f}; ///< the "Levels" node a level is cloned under
    float shotRange = 0.0f;    ///< the weapon's `distance`
    float triggerReach = 0.0f; ///< how far from the rig the player's trigger reaches, flat
};

// Returns nothing when the scene, the player or the camera rig is missing, since no level can be
// measured then. A missing weapon is only noted in `general` and leaves the shot range at 0; a
// missing "Levels" node leaves the identity matrix.
std::optional<RigFacts> ReadRig(std::vector<std::string>& general) {
    LogCollector bootLog; // an error while booting is the reason for what is missing below
    Session s;
    if (!s.booted() || !s.RunUntil([] { return Mgr::GameMgr::Instance().Get() != nullptr; }, 5.0)) {
        general.push_back(bootLog.lines.empty()
                              ? "the game scene cannot be loaded (Scenes/BuildList)"
                              : "the game scene cannot be loaded (" + bootLog.lines.front() + ")");
        return std::nullopt;
    }
    s.world().Frame(kFrame);
    // Fetched again after the extra frame instead of relying on the instance seen while waiting.
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    Player* player = gm != nullptr ? gm->player.Get() : nullptr;
    const auto firstError = [&bootLog]() -> std::string {
        return bootLog.lines.empty() ? std::string() : " (" + bootLog.lines.front() + ")";
    };
    if (gm == nullptr && !bootLog.lines.empty()) {
        general.push_back("the game scene cannot be loaded" + firstError());
        return std::nullopt;
    }
    if (player == nullptr || !player->MainCamera) {
        general.push_back("the game scene has no player with a camera rig" + firstError());
        return std::nullopt;
    }
    RigFacts f;
    f.start = player->MainCamera.position();
    if (engine::GameObject levels = engine::GameObject::Find("Levels")) {
        // Templates are inspected outside the game scene, so their positions need this matrix to
        // become the places they have in play.
        f.levels = levels.transform().localToWorldMatrix();
    }
    if (Weapon* w = player->gameObject().GetComponentInChildren<Weapon>(true)) {
        f.shotRange = w->distance;
    } else {
        general.push_back("the player has no weapon");
    }
    for (engine::BoxCollider* box : player->gameObject().GetComponents<engine::BoxCollider>()) {
        if (!box->isTrigger) {
            continue;
        }
        const engine::Transform t = player->transform();
        // The three bits of `corner` choose the sign on x, y and z, which visits all eight
        // corners: 5 is binary 101 and gives +x, -y, +z.
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                                    (corner & 4) ? 0.5f : -0.5f);
            const engine::Vec3 p = t.TransformPoint(box->center + sign * box->size);
            // The farthest corner over all trigger boxes becomes the radius of a circle around the
            // rig's start, so the reach holds for any direction the player faces. It stays 0
            // without a trigger box.
            f.triggerReach = std::max(f.triggerReach, Horizontal(p, f.start));
        }
    }
    return f;
}

// The root's own name is left out: an enemy E under a stage S gives "S/E".
std::string PathIn(engine::Transform node, engine::Transform root) {
    std::string path = node.name();
    for (engine::Transform p = node.parent(); p && p != root; p = p.parent()) {
        path = p.name() + "/" + path;
    }
    return path;
}

void CollectEnemies(engine::Transform node, std::vector<engine::Transform>& out) {
    for (engine::Transform c : node.children()) {
        if (c.gameObject().GetComponent<Enemey>() != nullptr) {
            // The search goes on below an enemy too, so this finds enemies at any depth, while the
            // `direct` list in CheckTemplate holds the immediate children of a stage.
            out.push_back(c);
        }
        CollectEnemies(c, out);
    }
}

void CollectStages(engine::Transform node, engine::Transform root, std::vector<std::string>& problems) {
    for (engine::Transform c : node.children()) {
        // Direct children of the root are where stages belong, so they are passed over here and
        // only deeper ones are reported.
        if (node != root && c.gameObject().GetComponent<LevelStageBase>() != nullptr) {
            problems.push_back("stage \"" + PathIn(c, root) + "\" is not a direct child of the level root");
        }
        CollectStages(c, root, problems);
    }
}

// Searches all descendants; the starting node itself is not compared.
bool HasNode(engine::Transform node, std::string_view name) {
    for (engine::Transform c : node.children()) {
        if (c.name() == name || HasNode(c, name)) {
            return true;
        }
    }
    return false;
}

// The index is the colour's enum value, and colours with a count of 0 are left out.
std::string ColourList(const std::vector<int>& counts) {
    std::string s;
    for (size_t c = 0; c < counts.size(); ++c) {
        if (counts[c] > 0) {
            s += (s.empty() ? "" : ", ") + std::string(kColorEeumNames[c]) + " " + std::to_string(counts[c]);
        }
    }
    return s;
}

std::string Names(const std::vector<bool>& set) {
    std::string s;
    for (size_t c = 0; c < set.size(); ++c) {
        if (set[c]) {
            s += (s.empty() ? "" : ", ") + std::string(kColorEeumNames[c]);
        }
    }
    return s.empty() ? "none" : s;
}

/// The structural and placement checks of one level template; fills the summary's counts.
void CheckTemplate(engine::GameObject level, const Model::Level& entry, const RigFacts& rig,
                   LevelCheckLine& line) {
    // Each check adds its own text and the function goes on, so one run lists everything wrong
    // with a template.
    auto& problems = line.problems;
    const engine::Transform root = level.transform();
    if (level.GetComponent<LevelBase>() == nullptr) {
        problems.push_back("the root \"" + level.name() + "\" has no level component");
    }
    CollectStages(root, root, problems);

    struct Stage {
        engine::Transform node;
        EnemyStage* enemies = nullptr; // null for a finishing stage
        std::vector<engine::Transform> direct;
    };
    std::vector<Stage> stages;
    std::string kinds;
    for (engine::Transform c : root.children()) {
        LevelStageBase* stage = c.gameObject().GetComponent<LevelStageBase>();
        if (stage == nullptr) {
            continue;
        }
        // A stage whose component is not an EnemyStage counts as the finishing one.
        Stage s{c, dynamic_cast<EnemyStage*>(stage), {}};
        kinds += std::string(kinds.empty() ? "" : ", ") + (s.enemies != nullptr ? "enemy" : "finishing");
        for (engine::Transform e : c.children()) {
            if (e.gameObject().GetComponent<Enemey>() != nullptr) {
                s.direct.push_back(e);
            }
        }
        stages.push_back(std::move(s));
    }
    // The size is tested first, which keeps the indexing valid for templates with fewer stages.
    const bool kindsOk = stages.size() == 3 && stages[0].enemies != nullptr && stages[1].enemies != nullptr &&
                         stages[2].enemies == nullptr;
    if (!kindsOk) {
        problems.push_back("the stages are [" + kinds +
                           "], not two enemy stages and then the finishing stage");
    }
    if (!HasNode(root, "WinEffect")) {
        problems.push_back("there is no \"WinEffect\" node");
    }

    // Where the rig stands for each stage: the start, then each enemy stage's "nextStartPost".
    const auto world = [&](engine::Transform t) {
        // The fourth component is 1 so that the matrix applies its translation as well as rotation
        // and scale.
        return engine::Vec3(rig.levels * engine::Vec4(t.position(), 1.0f));
    };
    std::vector<engine::Vec3> posts;
    engine::Vec3 post = rig.start;
    int enemyStages = 0;
    for (const Stage& s : stages) {
        // The post is stored before this stage moves it on, so posts[i] is where the rig stands
        // during stage i. Two enemy stages and a finishing one give the start, the first stage's
        // post and the second stage's post. A stage without a post leaves the next one at the same
        // place.
        posts.push_back(post);
        if (s.enemies == nullptr) {
            continue;
        }
        ++enemyStages;
        if (s.direct.empty()) {
            problems.push_back("stage \"" + s.node.name() + "\" has no enemy as a direct child");
        }
        if (!s.enemies->nextStartPost) {
            problems.push_back("stage \"" + s.node.name() + "\": \"nextStartPost\" names no node");
        } else {
            post = world(s.enemies->nextStartPost);
        }
    }

    std::vector<int> counts(kColorEeumNames.size(), 0);
    std::vector<bool> panel(kColorEeumNames.size(), false); // the colours the colour panel counts
    std::vector<bool> all(kColorEeumNames.size(), false);
    int enemyCount = 0;
    std::vector<bool> firstStage(kColorEeumNames.size(), false);
    for (size_t si = 0; si < stages.size(); ++si) {
        std::vector<engine::Transform> enemies;
        CollectEnemies(stages[si].node, enemies);
        for (engine::Transform e : enemies) {
            const Enemey* enemy = e.gameObject().GetComponent<Enemey>();
            // The raw value is range-checked below before it is used as an index. An enemy with an
            // unknown colour is still in the total and has its joints checked, but skips the
            // colour and distance checks.
            const int colour = static_cast<int>(enemy->colorEeum);
            const std::string name = PathIn(e, root);
            ++enemyCount;
            for (const JointInfo& joint : enemy->jointInfos) {
                if (joint.ballCount > EnemyBallBody::kMaxBallCount) {
                    problems.push_back("enemy \"" + name + "\": ball count " +
                                       std::to_string(joint.ballCount) + " is more than " +
                                       std::to_string(EnemyBallBody::kMaxBallCount));
                }
                if (joint.ringCount > EnemyBallBody::kMaxRingCount) {
                    problems.push_back("enemy \"" + name + "\": ring count " +
                                       std::to_string(joint.ringCount) + " is more than " +
                                       std::to_string(EnemyBallBody::kMaxRingCount));
                }
            }
            if (colour < 0 || colour >= static_cast<int>(kColorEeumNames.size())) {
                problems.push_back("enemy \"" + name + "\" has no known colour (" + std::to_string(colour) +
                                   ")");
                continue;
            }
            ++counts[static_cast<size_t>(colour)];
            all[static_cast<size_t>(colour)] = true;
            // Only immediate children of the stage count for the panel, while `all` takes enemies
            // at every depth; the comparison after the loop relies on this difference.
            if (e.parent() == stages[si].node) {
                panel[static_cast<size_t>(colour)] = true;
            }
            if (si == 0) {
                firstStage[static_cast<size_t>(colour)] = true;
            }
            const engine::Vec3 at = world(e);
            const float fromPost = Horizontal(at, posts[si]);
            // A distance equal to the reach already counts as inside.
            if (fromPost <= rig.triggerReach) {
                problems.push_back("enemy \"" + name + "\" stands " + Format1(fromPost) +
                                   " m from the rig, inside the player's trigger (" +
                                   Format1(rig.triggerReach) + " m)");
            }
            // An enemy of a later stage must be out of range from the previous stage's position.
            // With a shot range of 10 m, one standing 9.5 m from that position is reported.
            if (si > 0) {
                const float fromEarlier = Horizontal(at, posts[si - 1]);
                if (fromEarlier <= rig.shotRange) {
                    problems.push_back("enemy \"" + name + "\" stands " + Format1(fromEarlier) +
                                       " m from the " + stages[si - 1].node.name() +
                                       " position, within the shot range (" + Format1(rig.shotRange) + " m)");
                }
            }
        }
    }
    // `panel` is always a subset of `all`, so they differ when some colour appears solely on
    // enemies nested deeper than a stage's direct children.
    if (all != panel) {
        const auto n = [](const std::vector<bool>& v) {
            return std::to_string(std::count(v.begin(), v.end(), true));
        };
        problems.push_back("the colour panel will count " + n(panel) + " colours (" + Names(panel) +
                           ") but the enemies have " + n(all) + " (" + Names(all) + ")");
    }
    // A "GunColor" that does not parse is passed over here; one that does must match an enemy of
    // the first stage.
    if (const std::optional<ColorEeum> gun = Model::ParseGunColor(entry.GunColor)) {
        if (!stages.empty() && !firstStage[static_cast<size_t>(*gun)]) {
            problems.push_back("\"GunColor\" " + entry.GunColor +
                               " is not the colour of any enemy of stage \"" + stages[0].node.name() + "\"");
        }
    }
    // The stage count covers enemy stages and leaves out the finishing one.
    line.summary = std::to_string(enemyStages) + " stages, " + std::to_string(enemyCount) +
                   " enemies: " + ColourList(counts);
}

/// Plays level `index` with the autoplayer and again idle; adds what went wrong or the times.
void PlayLevel(int index, const LevelCheckOptions& options, LevelCheckLine& line) {
    // Kept outside the two blocks below because each block destroys its Session at the end; the
    // first must be gone before the second boots.
    std::optional<double> wonIn;
    {
        Session s;
        if (const std::string why = s.ReadyLevel(index); !why.empty()) {
            line.problems.push_back(why);
            return;
        }
        engine::GameObject bot = s.world().CreateObject("AutoPlayer");
        auto* player = bot.AddComponent<AutoPlayer>();
        s.RunUntil([player] { return !player->results().empty(); }, options.winLimit);
        // The recorded results decide, not the return value of RunUntil: an empty list means the
        // time ran out.
        if (player->results().empty()) {
            line.problems.push_back("the autoplayer did not finish it within " + Format1(options.winLimit) +
                                    " s");
        } else if (!player->results().front().won) {
            line.problems.push_back("the autoplayer lost it at " +
                                    Format1(player->results().front().seconds) + " s");
        } else {
            wonIn = player->results().front().seconds;
        }
    }
    std::optional<double> lostAt;
    {
        Session s;
        if (const std::string why = s.ReadyLevel(index); !why.empty()) {
            line.problems.push_back(why);
            return;
        }
        const engine::Vec2 centre = kScreen * 0.5f;
        // One tap in the middle of the screen, at (640, 360), is the whole input of this run;
        // nothing is fed afterwards.
        engine::Input::Feed({engine::InputEvent::Kind::PointerMove, centre, {}});
        engine::Input::Feed({engine::InputEvent::Kind::PointerDown, centre, {}});
        engine::Input::Feed({engine::InputEvent::Kind::PointerUp, centre, {}});
        const double start = s.world().time();
        const auto end = s.RunUntil(
            [] {
                // The win panel ends the wait as well, so a level that wins itself is reported as
                // such and not as a timeout.
                return Session::PanelOpen(PanelType::PanelLose) || Session::PanelOpen(PanelType::PanelWin);
            },
            options.idleLimit);
        if (!end) {
            line.problems.push_back("an idle player did not lose it within " + Format1(options.idleLimit) +
                                    " s");
        } else if (Session::PanelOpen(PanelType::PanelWin)) {
            line.problems.push_back("an idle player won it");
        } else {
            // RunUntil returns the world's clock, which includes the boot and the wait for the
            // start panel; subtracting the start leaves the time played.
            lostAt = *end - start;
        }
    }
    // The times are added when both runs went as expected; otherwise the line carries a problem,
    // and Text then leaves the summary out.
    if (wonIn && lostAt) {
        line.summary += "; won by the autoplayer in " + Format1(*wonIn) + " s; lost when idle at " +
                        Format1(*lostAt) + " s";
    }
}

} // namespace

std::string LevelCheckLine::Text() const {
    if (ok()) {
        return level + ": ok (" + summary + ")";
    }
    std::string s = level + ": ";
    for (size_t i = 0; i < problems.size(); ++i) {
        s += (i > 0 ? "; " : "") + problems[i];
    }
    return s;
}

bool LevelCheckReport::ok() const {
    // all_of is true for an empty list, so without the second test a run that checked no level
    // would pass.
    return general.empty() && !levels.empty() &&
           std::all_of(levels.begin(), levels.end(), [](const LevelCheckLine& l) { return l.ok(); });
}

LevelCheckReport CheckLevels(const LevelCheckOptions& options) {
    LevelCheckReport report;
    LogCollector configLog;
    Model::LevelModel model;
    std::string missing;
    const std::optional<std::string> configText =
        engine::Resources::ReadText(Model::kLevelsConfigPath, missing);
    const Model::LevelsConfigReport config = Model::ReadLevelModel(configText, model, missing);
    report.general = config.problems;
    // Called once on each path, after the last general problem is known, so these lines come out
    // before those of the levels.
    const auto sayGeneral = [&] {
        if (options.onLine) {
            for (const std::string& g : report.general) {
                options.onLine(g);
            }
        }
    };
    if (!config.hasLevels) {
        if (report.general.empty()) {
            report.general.push_back(std::string(Model::kLevelsConfigPath) + ": no levels");
        }
        sayGeneral();
        return report;
    }
    // The rig is measured once and used for every level; ReadRig may add to the general problems,
    // so they are announced after it.
    const std::optional<RigFacts> rig = ReadRig(report.general);
    sayGeneral();
    if (!rig) {
        return report;
    }

    for (size_t i = 0; i < model.Levels.size(); ++i) {
        const Model::Level& entry = model.Levels[i];
        if (options.onLevel) {
            options.onLevel(i, model.Levels.size());
        }
        LevelCheckLine line;
        line.level = entry.LevelName.empty() ? "Levels[" + std::to_string(i) + "]" : entry.LevelName;
        // The reader names the entry as "Levels[i]" (and its "LevelName"); its line stands above.
        const std::string where = "Levels[" + std::to_string(i) + "]";
        // The closing bracket is part of the search text, so "Levels[1]" does not match a problem
        // of "Levels[10]".
        if (std::any_of(config.problems.begin(), config.problems.end(),
                        [&](const std::string& p) { return p.find(where) != std::string::npos; })) {
            line.problems.push_back("its configuration entry has problems (see above)");
        }
        if (entry.LevelIndex.empty()) {
            line.problems.push_back("its configuration entry has no \"LevelIndex\" text");
        }
        {
            // The block ends this world and its template before PlayLevel boots a session with a
            // world of its own.
            engine::World world; // a template store of its own
            LogCollector loadLog;
            const engine::GameObject tmpl =
                entry.LevelName.empty() ? engine::GameObject()
                                        : engine::Resources::LoadTemplate(
                                              std::string(Model::kLevelTemplateFolder) + entry.LevelName);
            if (!tmpl) {
                const std::string path = std::string(Model::kLevelTemplateFolder) + entry.LevelName;
                const std::string why = engine::Resources::WhyNotFound(path, ".prefab.json");
                // The first logged warning or error explains the failure best and wins. Without
                // one, a plain missing file gets the short text, and any other reason is quoted
                // with the file's path.
                line.problems.push_back(!loadLog.lines.empty() ? loadLog.lines.front()
                                        : why.empty() || why == "no such file"
                                            ? "no template at \"" + path + "\""
                                            : "the template \"" + path + ".prefab.json\" " + why);
            } else {
                CheckTemplate(tmpl, entry, *rig, line);
            }
        }
        // Playing costs two full runs of the game, so it is left to levels whose configuration and
        // template showed no problem.
        if (line.ok() && options.play) {
            PlayLevel(static_cast<int>(i), options, line);
        }
        if (options.onLine) {
            // The text has to be taken before the line is moved into the report below.
            options.onLine(line.Text());
        }
        report.levels.push_back(std::move(line));
    }
    return report;
}

int RunLevelCheck(std::ostream& out, const LevelCheckOptions& options) {
    // The console stays off after the return, so the caller has to turn it on again if it wants
    // log output.
    engine::Log::SetConsole(false);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastSaid = Clock::now();
    // A copy whose callbacks wrap the caller's, which are still called. The lambdas capture local
    // variables by reference, so `run` must not outlive this call.
    LevelCheckOptions run = options;
    run.onLine = [&](const std::string& line) {
        out << line << std::endl;
        lastSaid = Clock::now();
        if (options.onLine) {
            options.onLine(line);
        }
    };
    run.onLevel = [&](std::size_t index, std::size_t count) {
        // Progress appears when at least 5 s have passed without a line, and it is tested as each
        // level starts, so a long level stays silent until the next one. It goes to the error
        // stream to keep `out` to the report alone; index 2 of 10 reads "level 3 of 10".
        if (Clock::now() - lastSaid >= std::chrono::seconds(5)) {
            std::cerr << "prismgun: checking level " << index + 1 << " of " << count << "..." << std::endl;
            lastSaid = Clock::now();
        }
        if (options.onLevel) {
            options.onLevel(index, count);
        }
    };
    const LevelCheckReport report = CheckLevels(run);
    // Exit code 0 needs at least one level, no general problem and no level problem.
    return report.ok() ? 0 : 1;
}

} // namespace Vantrok::GameLogic

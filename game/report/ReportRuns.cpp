/*
 * Plays the asked number of autoplayer runs one after another and returns their figures with their
 * seeds. A run boots a new world, counts finished levels through onLevel, and steps until enough
 * are finished or its game time is used up.
 */
#include "game/report/ReportRuns.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/core/SingleBase.h"

#include "engine/headless/Runner.h"
#include "engine/object/World.h"
#include "engine/services/Log.h"

namespace Vantrok::GameLogic::Report {

std::vector<PlayRun> PlayReportRuns(const ReportRunSettings& settings) {
    std::vector<PlayRun> runs;
    for (int k = 0; k < settings.runs; ++k) {
        // Each run starts from a fresh game: no manager keeps a level, an enemy or a panel of the last.
        Mgr::SingletonRegistry::ResetAllForTests();
        // Declared before the world, so it is already listening during boot and is destroyed after
        // the world.
        RunCollector collector;
        engine::World world;
        if (!engine::Boot(world)) {
            engine::Log::Error("play report: the start scene cannot be loaded");
            // Drops the runs already played too, so the caller gets all of them or none.
            return {};
        }
        auto* player = world.CreateObject("AutoPlayer").AddComponent<AutoPlayer>();
        std::optional<std::uint32_t> seed;
        if (settings.seed) {
            seed = *settings.seed + static_cast<std::uint32_t>(k);
            player->SetSeed(*seed);
        }
        int finished = 0;
        player->onLevel = [&](const LevelResult& r) {
            ++finished;
            if (settings.onLine) {
                settings.onLine(k, r.Line());
            }
        };
        engine::RunOptions options;
        options.dt = settings.dt;
        options.afterFrame = [&] { return finished < settings.levels; };
        // Five levels allow 3000 seconds for the whole run, not 600 for each level.
        options.seconds = 600.0 * settings.levels; // a player that gets nowhere still ends
        engine::RunHeadless(world, options);
        PlayRun run = collector.Take();
        run.seed = seed;
        runs.push_back(std::move(run));
    }
    Mgr::SingletonRegistry::ResetAllForTests();
    return runs;
}

} // namespace Vantrok::GameLogic::Report

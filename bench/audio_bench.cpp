// What sound costs at start-up: rendering every sound of the game (with its pitched copies) into
// samples, as the window does once when it opens the audio device.
//   BM_RenderGameSounds: the whole list at 44.1 kHz; "seconds" is the audio made.
//   BM_RenderSound/I: sound I of the list alone (its id is the label).
#include "game/core/GameSounds.h"

#include "engine/audio/Audio.h"
#include "engine/audio/SoundBank.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RenderGameSounds(benchmark::State& state) {
    double seconds = 0.0;
    for (auto _ : state) {
        engine::SoundBank bank(GameSounds::List(), engine::Audio::kSampleRate);
        seconds = 0.0;
        for (size_t i = 0; i < bank.size(); ++i) {
            for (int v = 0; v < bank.Variants(static_cast<int>(i)); ++v)
                seconds += static_cast<double>(bank.Samples(static_cast<int>(i), v).size());
        }
        benchmark::DoNotOptimize(bank);
    }
    state.counters["seconds"] = seconds / engine::Audio::kSampleRate;
}
BENCHMARK(BM_RenderGameSounds)->Unit(benchmark::kMillisecond);

void BM_RenderSound(benchmark::State& state) {
    const auto& list = GameSounds::List();
    const auto index = static_cast<size_t>(state.range(0));
    if (index >= list.size()) {
        state.SkipWithError("no such sound");
        return;
    }
    const std::vector<engine::SoundDef> one{list[index]};
    for (auto _ : state) {
        engine::SoundBank bank(one, engine::Audio::kSampleRate);
        benchmark::DoNotOptimize(bank);
    }
    state.SetLabel(list[index].id);
}
BENCHMARK(BM_RenderSound)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Writes every sound of the game as a WAV file (16-bit mono, 44.1 kHz), one per pitched copy, and
// each music loop (music_start.wav, played twice over so the join can be heard), so the lists in
// game/core/GameSounds.cpp can be tuned by ear: shot.wav, take-0.wav ... take-7.wav, ... Each line
// gives the length and the top band's level (above 12 kHz, against the loudest line).
// Usage: sounds_to_wav [output folder]   (default: the current folder)
#include "game/core/GameSounds.h"

#include "engine/audio/Audio.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    Put(out, 36 + data, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);                                   // fmt chunk size
    Put(out, 1, 2);                                    // PCM
    Put(out, 1, 2);                                    // mono
    Put(out, static_cast<std::uint32_t>(rate), 4);     // sample rate
    Put(out, static_cast<std::uint32_t>(rate * 2), 4); // bytes a second
    Put(out, 2, 2);                                    // bytes a frame
    Put(out, 16, 2);                                   // bits a sample
    out.write("data", 4);
    Put(out, data, 4);
    for (float x : samples) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
        Put(out, static_cast<std::uint16_t>(v), 2);
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const engine::SoundBank bank(GameSounds::List(), engine::Audio::kSampleRate, GameSounds::MusicList());
    int failed = 0;
    for (size_t i = 0; i < bank.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string& id = bank.def(index).id;
        for (int v = 0; v < bank.Variants(index); ++v) {
            const std::string name = bank.Variants(index) > 1 ? id + "-" + std::to_string(v) : id;
            const std::filesystem::path path = dir / (name + ".wav");
            const auto& s = bank.Samples(index, v);
            if (!WriteWav(path, s, bank.sampleRate())) {
                std::fprintf(stderr, "sounds_to_wav: cannot write %s\n", path.string().c_str());
                ++failed;
                continue;
            }
            std::printf("%s  %.3f s  top band %.1f dB\n", path.string().c_str(),
                        static_cast<double>(s.size()) / bank.sampleRate(),
                        static_cast<double>(engine::HighBandDb(s, bank.sampleRate(), 12000.0f)));
        }
    }
    for (size_t i = 0; i < bank.musicCount(); ++i) {
        const int index = static_cast<int>(i);
        const std::vector<float>& loop = bank.MusicSamples(index);
        std::vector<float> twice(loop);
        twice.insert(twice.end(), loop.begin(), loop.end());
        const std::filesystem::path path = dir / (bank.musicDef(index).id + ".wav");
        if (!WriteWav(path, twice, bank.sampleRate())) {
            std::fprintf(stderr, "sounds_to_wav: cannot write %s\n", path.string().c_str());
            ++failed;
            continue;
        }
        std::printf("%s  %.3f s loop (written twice)  top band %.1f dB\n", path.string().c_str(),
                    static_cast<double>(loop.size()) / bank.sampleRate(),
                    static_cast<double>(engine::HighBandDb(twice, bank.sampleRate(), 12000.0f)));
    }
    std::printf("rendered in %.2f ms\n", bank.renderMilliseconds());
    return failed == 0 ? 0 : 1;
}

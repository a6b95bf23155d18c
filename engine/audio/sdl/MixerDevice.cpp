#include "engine/audio/sdl/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/fmt/fmt.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::detail {

namespace {
constexpr int kChunkSamples = 512; // about 12 ms of latency at 44.1 kHz
constexpr int kMaxVoices = 8;

/// SDL_mixer's channel volume (0..128) for a voice of `count` merged sounds: the samples carry
/// the cap, one sound plays at 1/cap of them.
int ChannelVolume(int count) {
    return static_cast<int>(std::lround(MIX_MAX_VOLUME * MergedGain(count) / kMergedGainCap));
}

#ifndef __EMSCRIPTEN__
void Quiet(const char*, int, const char*, int, const char*, ...) {}
#endif

/// ALSA prints lines of its own on stderr when it finds no sound card; the game says so once, in
/// its own words. SDL loads ALSA by name too, so the handler set here is the one it meets.
void QuietAlsa() {
#ifdef __EMSCRIPTEN__
    return; // the browser's sound has no ALSA
#else
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (alsa == nullptr)
        alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (alsa == nullptr)
        return; // no ALSA here: nothing to quieten
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&Quiet);
        // The library stays loaded: the handler is set inside it.
#endif
}
} // namespace

std::unique_ptr<MixerDevice> MixerDevice::Open(const SoundBank& bank, std::string& error) {
    std::unique_ptr<MixerDevice> d(new MixerDevice());
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    d->audioInit_ = true;
    // Float samples, mono, and no changes allowed: SDL converts to whatever the hardware wants, so
    // the mix, the post-mix limiter and the chunks all see one known format.
    if (Mix_OpenAudioDevice(bank.sampleRate(), AUDIO_F32SYS, 1, kChunkSamples, nullptr, 0) != 0) {
        error = Mix_GetError();
        return nullptr;
    }
    d->mixerOpen_ = true;
    d->limiter_ = Limiter(bank.sampleRate());

    int channels = 0;
    for (size_t i = 0; i < bank.size(); ++i)
        channels += std::clamp(bank.def(static_cast<int>(i)).voices, 1, kMaxVoices);
    if (Mix_AllocateChannels(channels) != channels) {
        error = fmt::format("cannot allocate {} mixing channels", channels);
        return nullptr;
    }
    int channel = 0;
    d->sounds_.resize(bank.size());
    for (size_t i = 0; i < bank.size(); ++i) {
        const int index = static_cast<int>(i);
        const int voices = std::clamp(bank.def(index).voices, 1, kMaxVoices);
        Mix_GroupChannels(channel, channel + voices - 1, index);
        channel += voices;
        Sound& s = d->sounds_[i];
        for (int v = 0; v < bank.Variants(index); ++v) {
            std::vector<float> samples = bank.Samples(index, v);
            for (float& x : samples)
                x *= kMergedGainCap / Limiter::kHeadroom;
            s.samples.push_back(std::move(samples));
        }
        // The chunks point into the vectors, which no longer move.
        for (std::vector<float>& samples : s.samples) {
            s.chunks.push_back(samples.empty()
                                   ? nullptr
                                   : Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                                       static_cast<Uint32>(samples.size() * sizeof(float))));
        }
    }
    d->music_.SetSampleRate(bank.sampleRate());
    std::vector<std::vector<float>> loops;
    for (size_t i = 0; i < bank.musicCount(); ++i)
        loops.push_back(bank.MusicSamples(static_cast<int>(i)));
    d->music_.SetLoops(std::move(loops));
    Mix_SetPostMix(&MixerDevice::PostMix, d.get());
    return d;
}

MixerDevice::~MixerDevice() {
    if (mixerOpen_) {
        Mix_HaltChannel(-1);
        Mix_SetPostMix(nullptr, nullptr);
        for (Sound& s : sounds_) {
            for (Mix_Chunk* c : s.chunks) {
                if (c != nullptr)
                    Mix_FreeChunk(c); // a quick-loaded chunk frees only itself, not our samples
            }
        }
        Mix_CloseAudio();
    }
    if (audioInit_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerDevice::Play(int index, int variant) {
    if (index < 0 || static_cast<size_t>(index) >= sounds_.size())
        return -1;
    const Sound& s = sounds_[static_cast<size_t>(index)];
    if (s.chunks.empty())
        return -1;
    Mix_Chunk* chunk =
        s.chunks[static_cast<size_t>(std::clamp(variant, 0, static_cast<int>(s.chunks.size()) - 1))];
    if (chunk == nullptr)
        return -1;
    int channel = Mix_GroupAvailable(index);
    if (channel < 0)
        channel = Mix_GroupOldest(index);
    if (channel < 0)
        return -1;
    Mix_Volume(channel, ChannelVolume(1));
    return Mix_PlayChannel(channel, chunk, 0);
}

void MixerDevice::Merge(int channel, int count) {
    if (channel >= 0)
        Mix_Volume(channel, ChannelVolume(count));
}

void MixerDevice::StopAll() {
    Mix_HaltChannel(-1);
}

void MixerDevice::PostMix(void* self, unsigned char* stream, int bytes) {
    auto* d = static_cast<MixerDevice*>(self);
    float* samples = reinterpret_cast<float*>(stream);
    const auto count = static_cast<size_t>(bytes) / sizeof(float);
    if (d->muted_) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    d->music_.Process(samples, count, 1.0f / Limiter::kHeadroom);
    d->limiter_.Process(samples, count, d->volume_);
}

} // namespace engine::detail

#pragma once
// The audio device on SDL_mixer: one mono float stream, each sound with a group of channels of
// its own (its voice count), the mix limited and scaled by the volume after SDL_mixer sums it.
// Only Audio::Open makes one; headless runs never touch SDL audio.
#include "engine/audio/Limiter.h"
#include "engine/audio/MusicMix.h"
#include "engine/audio/SoundBank.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine::detail {

class MixerDevice {
public:
    /// Opens the default device for the sounds of `bank` (copied: the bank may go). Null, with
    /// `error` saying why, when SDL audio or SDL_mixer cannot open one.
    static std::unique_ptr<MixerDevice> Open(const SoundBank& bank, std::string& error);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    /// Starts copy `variant` of sound `index` on a free channel of its group, or on the group's
    /// oldest one when all are busy; returns the channel (-1: none).
    int Play(int index, int variant);
    /// Sets a started voice to MergedGain(count): more sounds of its id in the same frame.
    void Merge(int channel, int count);
    /// The music under the effects (engine/audio/MusicMix.h).
    MusicMix& music() { return music_; }
    void StopAll();
    /// Read by the mixing thread.
    void SetMuted(bool muted) { muted_ = muted; }
    void SetVolume(float volume) { volume_ = volume; }

private:
    MixerDevice() = default;
    static void PostMix(void* self, unsigned char* stream, int bytes);

    struct Sound {
        std::vector<std::vector<float>> samples; // at kMergedGainCap/Limiter::kHeadroom of their level
        std::vector<Mix_Chunk*> chunks;          // over `samples`; null for an empty copy
    };
    std::vector<Sound> sounds_;
    Limiter limiter_;
    MusicMix music_;
    std::atomic<bool> muted_{false};
    std::atomic<float> volume_{1.0f};
    bool mixerOpen_ = false;
    bool audioInit_ = false;
};

} // namespace engine::detail

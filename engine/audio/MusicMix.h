#pragma once
// Music under the sound effects: one rendered loop at a time played round and round, added to the
// effects' mix, and turned down (ducked) while effects sound, so a shot or a fanfare is never
// buried. A change of piece fades the old one out and the new one in; nothing steps, nothing
// clicks. Process runs on the mixing thread; Select and SetVolume may come from any thread.
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

class MusicMix {
public:
    explicit MusicMix(int sampleRate = 44100) { SetSampleRate(sampleRate); }
    void SetSampleRate(int sampleRate);

    /// The pieces, by index (set before the first Process, never while mixing).
    void SetLoops(std::vector<std::vector<float>> loops);
    /// The piece to play from now on: an index of SetLoops, or -1 for none. A new piece starts
    /// at its beginning; the same one goes on where it is.
    void Select(int index) { wanted_ = index; }
    /// 0..1 (clamped).
    void SetVolume(float volume);

    /// Adds the music to `mix`, `count` samples of effects carried at `level` times their true
    /// level (the mixer's headroom), at that same scale.
    void Process(float* mix, std::size_t count, float level);

    /// The gain the music had at the last sample: 1 unducked, down to kDuckFloor under effects.
    float duck() const { return duck_; }
    /// What the music is turned down to while effects sound loud.
    static constexpr float kDuckFloor = 0.35f;

private:
    std::vector<std::vector<float>> loops_;
    std::atomic<int> wanted_{-1};
    std::atomic<float> volume_{1.0f};
    int playing_ = -1;
    std::size_t position_ = 0;
    float fade_ = 0.0f;                     // 0..1: the piece's own fade in and out
    float duck_ = 1.0f;                     // the ducking gain
    float follow_ = 0.0f;                   // the effects' level, followed
    float fadeStep_ = 0.0f;                 // per sample
    float duckDown_ = 0.0f, duckUp_ = 0.0f; // per-sample smoothing towards the ducking target
    float followRelease_ = 0.0f;
};

} // namespace engine

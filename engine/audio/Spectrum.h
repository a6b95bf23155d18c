#pragma once
// How much of a sound lies in its top band: the loudest spectral line above a frequency against
// the loudest line anywhere, over Hann-windowed frames of the sound. Used to keep the synthesized
// sounds clean (nothing buzzy up where the ear hears hiss, nothing folded back from above half
// the rate) and to read a recording of the mix.
#include <vector>

namespace engine {

/// The loudest line at or above `hz` in any frame, in dB against the loudest line of all frames
/// (0 or below); -200 for silence. Frames are 2048 samples, half overlapping; a shorter sound is
/// padded with silence.
float HighBandDb(const std::vector<float>& samples, int sampleRate, float hz);

} // namespace engine

#pragma once
// A small synthesizer: a sound is a few tones (an oscillator or noise, a pitch sweep, an envelope,
// a one-pole low-pass and high-pass), summed, band-limited and scaled to a chosen peak. The square,
// saw and triangle are drawn with smoothed edges, so little folds back from above half the rate. Rendering is
// pure and deterministic (the noise has a fixed seed), so a recipe always gives the same samples.
#include <cstdint>
#include <vector>

namespace engine {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// One layer of a sound. Times are seconds from the start of the sound; frequencies are Hz.
struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440.0f;    ///< pitch at the start of the tone (noise: ignored)
    float endHz = 440.0f;      ///< pitch at its end; the sweep is exponential (even in semitones)
    float delay = 0.0f;        ///< silence before the tone starts
    float attack = 0.004f;     ///< linear rise to full level
    float hold = 0.0f;         ///< full level after the attack
    float decay = 0.1f;        ///< fall to silence after the hold (exponential-shaped, ends at zero)
    float gain = 1.0f;         ///< level of this layer against the others of the sound
    float lowpassHz = 0.0f;    ///< one-pole low-pass cut-off; 0 leaves the tone as it is
    float highpassHz = 0.0f;   ///< one-pole high-pass cut-off; 0 leaves the tone as it is
    float vibratoHz = 0.0f;    ///< pitch wobble rate (0: none)
    float vibratoDepth = 0.0f; ///< pitch wobble depth, as a fraction of the pitch
    std::uint32_t seed = 1;    ///< noise seed
};

struct SoundRecipe {
    std::vector<Tone> tones;
    /// The loudest sample of the rendered sound, 0..1: the sound's level in the mix.
    float peak = 0.5f;
};

/// Seconds from the start of the sound to the end of its last tone.
float RecipeLength(const SoundRecipe& recipe);

/// Takes away what lies above about 11 kHz (60 dB down from 11.5 kHz at 44.1 kHz), in place; a
/// `loop` is filtered as if it went round (its end runs into its start). Every render ends here.
void BandLimit(std::vector<float>& samples, int sampleRate, bool loop);

/// Renders a recipe to mono samples at `sampleRate`, every frequency multiplied by `pitch`
/// (1: as written). The length is RecipeLength rounded up to whole samples; the loudest sample is
/// `peak` (clamped to 0..1), or silence when the recipe has no audible tone.
std::vector<float> Render(const SoundRecipe& recipe, int sampleRate, float pitch = 1.0f);

/// Renders a recipe as a loop of `loopSeconds`: whatever sounds past the end is added in from the
/// start (as the next pass would carry it), so played round and round it has no join. Scaled to
/// the recipe's peak like Render; empty for a length of zero or less.
std::vector<float> RenderLoop(const SoundRecipe& recipe, int sampleRate, float loopSeconds);

} // namespace engine

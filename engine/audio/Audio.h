#pragma once
// Sound for the game: it asks for a sound by id, and
//  - every ask is a game event "sound" with {"id": ID} (and "variant" for a pitched copy), so a
//    trace says what the game asked for, muted, headless or not;
//  - when an audio device is open (window runs only) and sound is not muted, it plays.
// The sounds are a list of recipes set once (the game's own list); they are rendered to samples
// when the device opens, never in headless runs. No device, or a broken one: one warning line
// and the game goes on in silence.
// Sounds of one id started in one frame sound as one voice, a little louder for each (MergedGain),
// never as copies stacked on each other. Music is a state, not an ask: the piece chosen loops under
// the effects, ducked while they sound, and is not traced (a trace is the same with or without it).
#include "engine/audio/SoundBank.h"

#include <string_view>
#include <vector>

namespace engine {

class Audio {
public:
    static constexpr int kSampleRate = 44100;

    /// The sounds the game may ask for. Set before Open (a later call while open renders anew).
    static void SetSounds(std::vector<SoundDef> sounds);
    static const std::vector<SoundDef>& Sounds();

    /// Asks for a sound. Returns false (no event, no sound) when `id` already started its
    /// perFrame count of times this frame. An id that is not in the list warns once and is
    /// still traced.
    static bool Play(std::string_view id, int variant = 0);

    /// Muted: asks are still traced, nothing sounds, what was sounding stops.
    static void SetMuted(bool muted);
    static bool Muted();
    /// 0..100 (clamped): the level of the whole mix.
    static void SetVolume(int percent);
    static int Volume();

    /// The music pieces (set before Open, like the sounds).
    static void SetMusicList(std::vector<MusicDef> music);
    /// Plays piece `id` round and round from now on ("" for none); the same piece goes on. An id
    /// not in the list warns once and plays none.
    static void SetMusic(std::string_view id);
    static const std::string& Music();
    /// 0..100 (clamped): the music's level under the effects, before the whole mix's volume.
    static void SetMusicVolume(int percent);
    static int MusicVolume();

    /// Opens the default audio device and renders the sounds. False, after one warning line,
    /// when there is no usable device; Play then only traces.
    static bool Open();
    static void Close();
    static bool IsOpen();
    /// What rendering the sounds took at the last Open, in wall-clock milliseconds.
    static double RenderMilliseconds();
};

} // namespace engine

// Every sound of the game, in one list to tune by ear. Levels (peak) are balanced so the moments
// that matter most (win, lose, a body falling apart, the shot) stand out and the pops that come
// by the dozen (collect) sit underneath. Times in seconds, pitches in Hz.
#include "game/core/GameSounds.h"

#include "engine/audio/Audio.h"

namespace GameSounds {

namespace {

using engine::SoundDef;
using engine::Tone;
using engine::Wave;

// Notes of the jingles.
constexpr float C5 = 523.25f, E5 = 659.25f, G5 = 783.99f, C6 = 1046.5f;
// The losing line walks down these in order, each one semitone below the last: 392.0 / 369.99 is
// about 1.0595, the twelfth root of two.
constexpr float G4 = 392.0f, Fs4 = 369.99f, F4 = 349.23f, E4 = 329.63f;

/// A jingle's note: a triangle with a soft square an octave up.
std::vector<Tone> Note(float hz, float at, float hold, float decay, float vibrato = 0.0f) {
    // The triangle carries the pitch and the square only colours it, at 0.18 of the gain and with
    // a decay 0.6 times as long, so the brightness fades first: a decay of 0.8 s gives the square
    // 0.48 s. Vibrato goes to the triangle alone, and its rate is set to zero along with its
    // depth, so a plain note has neither.
    return {
        Tone{.wave = Wave::Triangle,
             .startHz = hz,
             .endHz = hz,
             .delay = at,
             .attack = 0.006f,
             .hold = hold,
             .decay = decay,
             .gain = 1.0f,
             .vibratoHz = vibrato > 0.0f ? 5.5f : 0.0f,
             .vibratoDepth = vibrato},
        Tone{.wave = Wave::Square,
             .startHz = hz * 2.0f,
             .endHz = hz * 2.0f,
             .delay = at,
             .attack = 0.006f,
             .hold = hold,
             .decay = decay * 0.6f,
             .gain = 0.18f,
             .lowpassHz = 3000.0f},
    };
}

// Merges the tones of several notes into one recipe. It does not lay them end to end: each tone
// keeps the delay it was made with, so the caller places the notes in time, and notes whose times
// overlap sound together.
std::vector<Tone> Join(std::initializer_list<std::vector<Tone>> parts) {
    std::vector<Tone> all;
    // Elements of an initializer_list are const, so the tones are copied, not moved. That costs
    // little here, since the lists are short and built once. An empty part adds nothing.
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Builds the whole effects list; List() calls it once and keeps the result. Within a recipe, gain
// sets the mix of the layers, while peak sets the level of the sound against the others: the gains
// of shot add up to 2.05, yet its peak is 0.55. To make a sound louder or quieter in the game,
// change peak; to change its character, change the gains. The peaks run from 0.2 for collect to
// 0.6 for fall_apart.
std::vector<SoundDef> Make() {
    // The entries use designated initializers, which C++ requires in the order the fields are
    // declared, so a new field cannot be slotted in just anywhere; fields left out keep their
    // defaults. Each noise tone below has its own seed (3, 5, 7, 9, 11, 13, 17), so pick an unused
    // one for a new layer. Where variantSemitones is 2, one step multiplies a pitch by about
    // 1.122: a 620 Hz start becomes about 696 Hz.
    std::vector<SoundDef> list;

    // A shot: a bright crack over a falling zap and a low thump.
    list.push_back({.id = shot,
                    .recipe = {.tones = {Tone{.wave = Wave::Noise,
                                              .attack = 0.001f,
                                              .decay = 0.07f,
                                              .gain = 0.7f,
                                              .highpassHz = 1800.0f,
                                              .seed = 7},
                                         Tone{.wave = Wave::Square,
                                              .startHz = 1100.0f,
                                              .endHz = 170.0f,
                                              .attack = 0.002f,
                                              .decay = 0.13f,
                                              .gain = 0.45f,
                                              .lowpassHz = 2600.0f},
                                         Tone{.wave = Wave::Sine,
                                              .startHz = 140.0f,
                                              .endHz = 55.0f,
                                              .attack = 0.002f,
                                              .decay = 0.12f,
                                              .gain = 0.9f}},
                               .peak = 0.55f},
                    .perFrame = 1,
                    .voices = 4});

    // Balls taken: one short tick per shot, higher the more balls it took.
    list.push_back({.id = take,
                    .recipe = {.tones = {Tone{.wave = Wave::Square,
                                              .startHz = 900.0f,
                                              .endHz = 860.0f,
                                              .attack = 0.001f,
                                              .decay = 0.04f,
                                              .gain = 0.6f,
                                              .lowpassHz = 4000.0f},
                                         Tone{.wave = Wave::Sine,
                                              .startHz = 1800.0f,
                                              .endHz = 1800.0f,
                                              .attack = 0.001f,
                                              .decay = 0.03f,
                                              .gain = 0.5f}},
                               .peak = 0.3f},
                    .variants = kTakeSteps,
                    .variantSemitones = 2.0f,
                    .perFrame = 1,
                    .voices = 3});

    // A ball arriving in the gun: a soft rising pop, a step higher for each colour.
    list.push_back({.id = collect,
                    .recipe = {.tones = {Tone{.wave = Wave::Sine,
                                              .startHz = 620.0f,
                                              .endHz = 1050.0f,
                                              .attack = 0.002f,
                                              .decay = 0.055f,
                                              .gain = 1.0f},
                                         Tone{.wave = Wave::Triangle,
                                              .startHz = 1240.0f,
                                              .endHz = 2100.0f,
                                              .attack = 0.002f,
                                              .decay = 0.03f,
                                              .gain = 0.25f}},
                               .peak = 0.2f},
                    .variants = 4,
                    .variantSemitones = 2.0f,
                    .perFrame = 3,
                    .voices = 6});

    // A body part dispersing: a crumbling burst with a dull drop under it.
    list.push_back({.id = disperse,
                    .recipe = {.tones = {Tone{.wave = Wave::Noise,
                                              .attack = 0.004f,
                                              .hold = 0.02f,
                                              .decay = 0.22f,
                                              .gain = 0.8f,
                                              .lowpassHz = 2400.0f,
                                              .seed = 11},
                                         Tone{.wave = Wave::Sine,
                                              .startHz = 320.0f,
                                              .endHz = 110.0f,
                                              .attack = 0.003f,
                                              .decay = 0.2f,
                                              .gain = 0.7f}},
                               .peak = 0.45f},
                    .perFrame = 2,
                    .voices = 3});

    // An enemy going prone: a falling, wobbling groan.
    list.push_back({.id = prone,
                    .recipe = {.tones = {Tone{.wave = Wave::Saw,
                                              .startHz = 420.0f,
                                              .endHz = 150.0f,
                                              .attack = 0.01f,
                                              .hold = 0.06f,
                                              .decay = 0.42f,
                                              .gain = 1.0f,
                                              .lowpassHz = 1300.0f,
                                              .vibratoHz = 7.0f,
                                              .vibratoDepth = 0.04f},
                                         Tone{.wave = Wave::Noise,
                                              .attack = 0.003f,
                                              .decay = 0.12f,
                                              .gain = 0.35f,
                                              .lowpassHz = 900.0f,
                                              .seed = 5}},
                               .peak = 0.42f},
                    .perFrame = 1,
                    .voices = 2});

    // An enemy falling apart: a long rumbling crumble with a glittering top.
    list.push_back({.id = fall_apart,
                    .recipe = {.tones = {Tone{.wave = Wave::Noise,
                                              .attack = 0.01f,
                                              .hold = 0.06f,
                                              .decay = 0.65f,
                                              .gain = 0.9f,
                                              .lowpassHz = 1600.0f,
                                              .seed = 3},
                                         Tone{.wave = Wave::Sine,
                                              .startHz = 190.0f,
                                              .endHz = 45.0f,
                                              .attack = 0.005f,
                                              .decay = 0.55f,
                                              .gain = 0.9f},
                                         Tone{.wave = Wave::Noise,
                                              .delay = 0.05f,
                                              .attack = 0.01f,
                                              .decay = 0.3f,
                                              .gain = 0.25f,
                                              .highpassHz = 5000.0f,
                                              .seed = 9}},
                               .peak = 0.6f},
                    .perFrame = 1,
                    .voices = 2});

    // The barrels turning: a short mechanical whirr and the latch.
    list.push_back({.id = turn,
                    .recipe = {.tones = {Tone{.wave = Wave::Square,
                                              .startHz = 200.0f,
                                              .endHz = 320.0f,
                                              .attack = 0.01f,
                                              .decay = 0.14f,
                                              .gain = 0.5f,
                                              .lowpassHz = 1500.0f},
                                         Tone{.wave = Wave::Noise,
                                              .delay = 0.12f,
                                              .attack = 0.001f,
                                              .decay = 0.03f,
                                              .gain = 0.6f,
                                              .highpassHz = 3500.0f,
                                              .seed = 13}},
                               .peak = 0.3f},
                    .perFrame = 1,
                    .voices = 2});

    // A button click.
    list.push_back({.id = click,
                    .recipe = {.tones = {Tone{.wave = Wave::Sine,
                                              .startHz = 1900.0f,
                                              .endHz = 1500.0f,
                                              .attack = 0.001f,
                                              .decay = 0.03f,
                                              .gain = 1.0f},
                                         Tone{.wave = Wave::Noise,
                                              .attack = 0.0005f,
                                              .decay = 0.012f,
                                              .gain = 0.4f,
                                              .highpassHz = 6000.0f,
                                              .seed = 17}},
                               .peak = 0.3f},
                    .perFrame = 1,
                    .voices = 2});

    // A stage cleared: three rising notes.
    list.push_back({.id = stage_clear,
                    .recipe = {.tones = Join({Note(C5, 0.0f, 0.03f, 0.22f), Note(E5, 0.09f, 0.03f, 0.22f),
                                              Note(G5, 0.18f, 0.06f, 0.4f)}),
                               .peak = 0.45f},
                    .perFrame = 1,
                    .voices = 1});

    // The level won: a rising fanfare ending on a held, shimmering note.
    list.push_back(
        {.id = win,
         .recipe = {.tones = Join({Note(C5, 0.0f, 0.05f, 0.2f), Note(E5, 0.12f, 0.05f, 0.2f),
                                   Note(G5, 0.24f, 0.05f, 0.2f), Note(C6, 0.36f, 0.3f, 0.8f, 0.012f)}),
                    .peak = 0.5f},
         .perFrame = 1,
         .voices = 1});

    // The level lost: a sinking line, the last note sagging.
    std::vector<Tone> falling = Join({Note(G4, 0.0f, 0.12f, 0.15f), Note(Fs4, 0.25f, 0.12f, 0.15f),
                                      Note(F4, 0.5f, 0.12f, 0.15f), Note(E4, 0.75f, 0.35f, 0.8f, 0.02f)});
    // Adjusts the finished notes in place, hence the reference; it has to run before the push_back
    // below, which copies the tones into the recipe. The filter value replaces the 3000 Hz that
    // Note gave the squares and also gives the triangles one.
    for (Tone& t : falling) {
        t.lowpassHz = 1800.0f; // duller than the fanfare
        // Picks out the last note by its start time, so both its triangle and its square bend.
        // They slide down by 8 percent, nearly one and a half semitones: 329.63 Hz ends near 303.3
        // Hz and 659.26 Hz near 606.5 Hz, which keeps them an octave apart. If the line is
        // retimed, this threshold must move with the last note; the one before it starts at 0.5 s.
        if (t.delay >= 0.75f)
            t.endHz = t.startHz * 0.92f;
    }
    list.push_back({.id = lose, .recipe = {.tones = falling, .peak = 0.5f}, .perFrame = 1, .voices = 1});

    // The tap that starts a level: a quick rising sweep over a soft knock.
    list.push_back({.id = start,
                    .recipe = {.tones = Join({{Tone{.wave = Wave::Triangle,
                                                    .startHz = 440.0f,
                                                    .endHz = 1320.0f,
                                                    .attack = 0.005f,
                                                    .hold = 0.04f,
                                                    .decay = 0.18f,
                                                    .gain = 1.0f},
                                               Tone{.wave = Wave::Sine,
                                                    .startHz = 180.0f,
                                                    .endHz = 90.0f,
                                                    .attack = 0.002f,
                                                    .decay = 0.1f,
                                                    .gain = 0.7f}},
                                              Note(E5, 0.12f, 0.04f, 0.25f)}),
                               .peak = 0.45f},
                    .perFrame = 1,
                    .voices = 1});
    return list;
}

// ---------------- music ----------------

// Chord roots and triads of the loops: A minor, F, C, G.
constexpr float kRoots[4] = {110.0f, 87.31f, 130.81f, 98.0f};
// Row n belongs to kRoots[n], and both loops use the bar number as the row, so the two tables must
// be changed together. The first note of each row lies an octave above its root, as 220 Hz does
// above 110 Hz. Being constexpr, the tables are ready when g_registered builds the music during
// static initialization.
constexpr float kChords[4][3] = {{220.0f, 261.63f, 329.63f},
                                 {174.61f, 220.0f, 261.63f},
                                 {261.63f, 329.63f, 392.0f},
                                 {196.0f, 246.94f, 293.66f}};

/// The start screen's loop: slow pads with a gentle arpeggio over them, one chord a bar.
engine::MusicDef StartLoop() {
    // 84 beats a minute make a beat of about 0.714 s and a bar of four beats about 2.857 s.
    // Positions in the loop are multiples of beat, so a new tempo moves them all, while the
    // attacks and decays given in plain seconds stay as they are.
    constexpr float beat = 60.0f / 84.0f;
    std::vector<Tone> tones;
    for (int bar = 0; bar < 4; ++bar) {
        // The start of the bar in seconds: 0, 2.857, 5.714 and 8.571.
        const float at = static_cast<float>(bar) * 4.0f * beat;
        for (float hz : kChords[bar]) {
            // One pad tone per chord note. Attack, hold and decay add up to 0.35 + 2.143 + 1.4,
            // about 3.89 s, which is 1.04 s longer than the bar, so each chord fades out under the
            // slow attack of the next instead of leaving a gap. The last pad likewise reaches past
            // loopSeconds.
            tones.push_back(Tone{.wave = Wave::Triangle,
                                 .startHz = hz,
                                 .endHz = hz,
                                 .delay = at,
                                 .attack = 0.35f,
                                 .hold = 3.0f * beat,
                                 .decay = 1.4f,
                                 .gain = 0.35f,
                                 .lowpassHz = 1800.0f,
                                 .vibratoHz = 4.0f,
                                 .vibratoDepth = 0.003f});
        }
        // Eight steps of half a beat fill the bar; the last starts 3.5 beats, or 2.5 s, after the
        // bar does.
        for (int step = 0; step < 8; ++step) {
            // The first remainder picks the chord note; the second switches octave every three
            // steps, one octave up and then two. Over A minor the steps give about 440, 523, 659,
            // 880, 1047, 1319, 440 and 523 Hz: a climb through two octaves that starts again at
            // step 6 and is cut short by the bar.
            const float hz = kChords[bar][step % 3] * (step % 6 < 3 ? 2.0f : 4.0f);
            // The 0.6 s decay outlasts the 0.357 s between steps, so neighbouring notes ring into
            // each other.
            tones.push_back(Tone{.wave = Wave::Sine,
                                 .startHz = hz,
                                 .endHz = hz,
                                 .delay = at + static_cast<float>(step) * 0.5f * beat,
                                 .attack = 0.01f,
                                 .decay = 0.6f,
                                 .gain = 0.18f});
        }
    }
    // Four bars of four beats give 16 beats, about 11.43 s. The figure is written out rather than
    // derived from the bar count, so adding a bar above means changing it here too, or the loop
    // length no longer matches the music.
    return {.id = music_start, .recipe = {.tones = tones, .peak = 0.3f}, .loopSeconds = 16.0f * beat};
}

/// The loop in play: a kick on the beat, a hat between, a walking bass and a quick arpeggio.
engine::MusicDef PlayLoop() {
    // 116 beats a minute: a beat lasts about 0.517 s and a bar about 2.069 s.
    constexpr float beat = 60.0f / 116.0f;
    std::vector<Tone> tones;
    for (int bar = 0; bar < 4; ++bar) {
        // A soft pad holds the chord, so no stretch of the loop is silent.
        for (float hz : kChords[bar]) {
            // At 0.08 + 1.862 + 0.9, about 2.84 s, the pad outlasts its bar by some 0.77 s and so
            // covers the chord change. Its gain of 0.1 is the lowest in the loop, which keeps it
            // behind the bass and the arpeggio.
            tones.push_back(Tone{.wave = Wave::Triangle,
                                 .startHz = hz,
                                 .endHz = hz,
                                 .delay = static_cast<float>(bar) * 4.0f * beat,
                                 .attack = 0.08f,
                                 .hold = 3.6f * beat,
                                 .decay = 0.9f,
                                 .gain = 0.1f,
                                 .lowpassHz = 1500.0f});
        }
        for (int b = 0; b < 4; ++b) {
            // Counts the beats from the start of the loop: bar 2, beat 1 is (8 + 1) beats in,
            // about 4.66 s.
            const float at = (static_cast<float>(bar) * 4.0f + static_cast<float>(b)) * beat;
            // The kick is a sine dropping from 130 to 48 Hz. It is over after about 0.22 s, well
            // before the next beat, so kicks never pile up on each other.
            tones.push_back(Tone{.wave = Wave::Sine,
                                 .startHz = 130.0f,
                                 .endHz = 48.0f,
                                 .delay = at,
                                 .attack = 0.002f,
                                 .decay = 0.22f,
                                 .gain = 0.8f});
            // The hat falls halfway between two kicks, about 0.26 s after the beat. Its seed runs
            // from 21 to 24 with the beat, so the four hats of a bar differ while each bar repeats
            // the same four; these seeds also stay clear of those used by the effects.
            tones.push_back(Tone{.wave = Wave::Noise,
                                 .delay = at + 0.5f * beat,
                                 .attack = 0.001f,
                                 .decay = 0.05f,
                                 .gain = 0.12f,
                                 .highpassHz = 6000.0f,
                                 .seed = 21u + static_cast<std::uint32_t>(b)});
            // Two bass notes a beat, on the beat and halfway to the next.
            for (int half = 0; half < 2; ++half) {
                // The second half of beats 1 and 3, counted from zero, jumps up an octave. In the
                // A minor bar that gives 110, 110, 110, 220 Hz, played twice.
                const float hz = kRoots[bar] * (half == 1 && b % 2 == 1 ? 2.0f : 1.0f);
                // Hold and decay are fractions of the beat, so the notes shorten with a faster
                // tempo. One lasts about 0.22 s against the 0.26 s to the next, which leaves a
                // small gap and keeps the bass line detached.
                tones.push_back(Tone{.wave = Wave::Triangle,
                                     .startHz = hz,
                                     .endHz = hz,
                                     .delay = at + static_cast<float>(half) * 0.5f * beat,
                                     .attack = 0.005f,
                                     .hold = 0.12f * beat,
                                     .decay = 0.3f * beat,
                                     .gain = 0.55f});
            }
            // Four notes a beat make sixteen a bar, about 0.13 s apart.
            for (int q = 0; q < 4; ++q) {
                // The index runs on through the bar instead of restarting at each beat, so a
                // three-note figure moves against groups of four: beat 0 plays chord notes 0, 1,
                // 2, 0 and beat 1 plays 1, 2, 0, 1. The sixteenth note is chord note 0 again, and
                // the next bar also opens on note 0, now of its own chord.
                const float hz = kChords[bar][(b * 4 + q) % 3] * 2.0f;
                // The decay of 0.18 beat, about 0.093 s, ends before the next note starts, so the
                // arpeggio stays crisp where the start screen's blurs.
                tones.push_back(Tone{.wave = Wave::Square,
                                     .startHz = hz,
                                     .endHz = hz,
                                     .delay = at + static_cast<float>(q) * 0.25f * beat,
                                     .attack = 0.003f,
                                     .decay = 0.18f * beat,
                                     .gain = 0.12f,
                                     .lowpassHz = 2200.0f});
            }
        }
    }
    // Again 16 beats, here about 8.28 s, to be kept in step with the bar count. The recipe holds
    // 140 tones: 35 a bar, of which three are the pad and eight belong to each beat.
    return {.id = music_play, .recipe = {.tones = tones, .peak = 0.3f}, .loopSeconds = 16.0f * beat};
}

// The list is the engine's from the start, like the component types.
const bool g_registered = (engine::Audio::SetSounds(List()), engine::Audio::SetMusicList(MusicList()), true);

} // namespace

// The list is made on the first call, which is the one from g_registered during static
// initialization. A static inside the function makes it exist whenever it is asked for, whatever
// the order in which globals are set up. Later calls return the same vector, so the reference
// stays good while the program runs.
const std::vector<engine::SoundDef>& List() {
    static const std::vector<engine::SoundDef> list = Make();
    return list;
}

const std::vector<engine::MusicDef>& MusicList() {
    // Built once, like the effects, with the start screen's loop first and the one in play second.
    // Each entry carries its own id, so a new loop needs both a function like these two and a
    // place in this list, or the engine is never given it.
    static const std::vector<engine::MusicDef> list = {StartLoop(), PlayLoop()};
    return list;
}

} // namespace GameSounds

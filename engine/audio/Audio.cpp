/*
 * Keeps one process-wide sound state and turns an ask for a sound into a game event and, when a
 * device is open and unmuted, into a voice. Play checks the per-frame limit held by the current
 * World, emits the event, then starts a voice or strengthens the one already begun this frame.
 * Setters store their value first and pass it on only if a device exists; Open hands the stored
 * values to a new device. Sounds and music pieces reach the device by list position, so a new list
 * means reopening.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/sdl/MixerDevice.h"
#include "engine/object/World.h"
#include "engine/object/WorldSystem.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace engine {

namespace {

struct AudioState {
    std::vector<SoundDef> sounds;
    std::vector<MusicDef> music;
    // Kept as an id, not an index, so the choice can be looked up again after the music list
    // changes.
    std::string musicId;
    int musicVolume = 60;
    VoiceMerger started; // by sound index
    std::unique_ptr<detail::MixerDevice> device;
    std::set<std::string, std::less<>> warnedIds;
    bool muted = false;
    int volume = 100;
    double renderMilliseconds = 0.0;
};

AudioState& State() {
    static AudioState state;
    return state;
}

/// How often each sound started in the current frame. Kept by each World, so a new game (a test's
/// second run of a script) counts afresh and gives the same trace.
class SoundFrameCounts : public WorldSystem {
public:
    /// True when sound `id` may start once more in frame `frame`; counts the start.
    bool Admit(std::string_view id, int perFrame, long long frame) {
        // The first ask in a new frame drops the old counts, so nothing has to reset them at the
        // frame's end.
        if (frame != frame_) {
            frame_ = frame;
            counts_.clear();
        }
        // A limit of zero or less means no limit.
        if (perFrame <= 0)
            return true;
        auto it = counts_.find(id);
        if (it == counts_.end())
            it = counts_.emplace(std::string(id), 0).first;
        // With perFrame 2, the first two asks raise the count to 1 and 2, and the third is refused
        // without being counted.
        if (it->second >= perFrame)
            return false;
        ++it->second;
        return true;
    }

private:
    long long frame_ = -1;
    std::map<std::string, int, std::less<>> counts_;
};

} // namespace

ENGINE_REGISTER_SYSTEM(SoundFrameCounts, 1000);

void Audio::SetSounds(std::vector<SoundDef> sounds) {
    AudioState& s = State();
    s.sounds = std::move(sounds);
    s.warnedIds.clear();
    // An open device holds samples rendered from the old list, whose positions may no longer
    // match, so it is closed and everything rendered again.
    if (s.device) {
        Close();
        Open();
    }
}

const std::vector<SoundDef>& Audio::Sounds() {
    return State().sounds;
}

bool Audio::Play(std::string_view id, int variant) {
    AudioState& s = State();
    const auto def =
        std::find_if(s.sounds.begin(), s.sounds.end(), [id](const SoundDef& d) { return d.id == id; });
    // An unknown id has no perFrame limit to check: it goes on to the event and returns true, but
    // reaches no device.
    if (def == s.sounds.end()) {
        if (s.warnedIds.emplace(id).second)
            Log::Warning("sound \"{}\" is not in the sound list; it stays silent", id);
    } else if (World* world = World::CurrentOrNull()) {
        if (auto* counts = world->GetSystem<SoundFrameCounts>();
            counts != nullptr && !counts->Admit(id, def->perFrame, world->frameCount()))
            return false;
    }
    if (Events::HasListeners()) { // the pops come by the dozen; build no payload nobody reads
        nlohmann::json data{{"id", id}};
        if (variant != 0)
            data["variant"] = variant;
        Events::Emit("sound", data);
    }
    if (s.device && !s.muted && def != s.sounds.end()) {
        const auto index = static_cast<int>(def - s.sounds.begin());
        const World* world = World::CurrentOrNull();
        // Without a World the frame is -1, which VoiceMerger never merges, so each ask gets its
        // own voice.
        const int count = s.started.Start(index, world != nullptr ? world->frameCount() : -1);
        // Only the frame's first start plays samples. Later ones raise the level of that voice on
        // its remembered channel, so their variant is heard only in the event.
        if (count == 1)
            s.started.SetChannel(index, s.device->Play(index, variant));
        else
            s.device->Merge(s.started.Channel(index), count);
    }
    return true;
}

namespace {
int MusicIndex(const AudioState& s, std::string_view id) {
    for (size_t i = 0; i < s.music.size(); ++i) {
        if (s.music[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

void Audio::SetMusicList(std::vector<MusicDef> music) {
    AudioState& s = State();
    s.music = std::move(music);
    if (s.device) {
        Close();
        Open();
    }
}

void Audio::SetMusic(std::string_view id) {
    AudioState& s = State();
    if (!id.empty() && MusicIndex(s, id) < 0) {
        if (s.warnedIds.emplace(id).second)
            Log::Warning("music \"{}\" is not in the music list; none plays", id);
        // From here an unknown id counts as none, so Music() returns an empty string afterwards.
        id = {};
    }
    // The new string is built before the old one is replaced, so `id` may be a view of musicId
    // itself; after this line only musicId is used.
    s.musicId = std::string(id);
    if (s.device)
        s.device->music().Select(MusicIndex(s, s.musicId));
}

const std::string& Audio::Music() {
    return State().musicId;
}

void Audio::SetMusicVolume(int percent) {
    AudioState& s = State();
    s.musicVolume = std::clamp(percent, 0, 100);
    if (s.device)
        s.device->music().SetVolume(static_cast<float>(s.musicVolume) / 100.0f);
}

int Audio::MusicVolume() {
    return State().musicVolume;
}

void Audio::SetMuted(bool muted) {
    AudioState& s = State();
    s.muted = muted;
    if (s.device) {
        s.device->SetMuted(muted);
        if (muted)
            s.device->StopAll();
    }
}

bool Audio::Muted() {
    return State().muted;
}

void Audio::SetVolume(int percent) {
    AudioState& s = State();
    s.volume = std::clamp(percent, 0, 100);
    if (s.device)
        s.device->SetVolume(static_cast<float>(s.volume) / 100.0f);
}

int Audio::Volume() {
    return State().volume;
}

bool Audio::Open() {
    AudioState& s = State();
    if (s.device)
        return true;
    // All sounds and music are rendered here, before the device is tried, so the call takes at
    // least that long and the time is recorded even if opening fails.
    const SoundBank bank(s.sounds, kSampleRate, s.music);
    s.renderMilliseconds = bank.renderMilliseconds();
    std::string error;
    s.device = detail::MixerDevice::Open(bank, error);
    if (!s.device) {
        Log::Warning("no audio device ({}): the game goes on without sound", error);
        return false;
    }
    // Settings made while no device was open take effect here, including the music chosen earlier.
    s.device->SetMuted(s.muted);
    s.device->SetVolume(static_cast<float>(s.volume) / 100.0f);
    s.device->music().SetVolume(static_cast<float>(s.musicVolume) / 100.0f);
    s.device->music().Select(MusicIndex(s, s.musicId));
    // Remembered channels belong to the previous device; keeping them could merge a sound into an
    // unrelated voice.
    s.started.Clear();
    return true;
}

// Drops only the device. Lists, volumes, mute and the chosen music stay for the next Open.
void Audio::Close() {
    State().device.reset();
}

bool Audio::IsOpen() {
    return State().device != nullptr;
}

double Audio::RenderMilliseconds() {
    return State().renderMilliseconds;
}

} // namespace engine

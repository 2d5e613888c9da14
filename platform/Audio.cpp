/*
 * Models sound without playing it: a clip is a name, a path and a length, a source moves a
 * playback clock, and each sound started goes into a shared, bounded log. A looping source with no
 * one-shots stops counting frames and coasts, its position worked out on demand from the unscaled
 * clock. Changes that affect that sum first call settle() to store the position in time_, then
 * coastIfLooping() decides afresh whether the source can idle.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Time.h"

namespace engine {

namespace {
struct AudioState {
    std::deque<PlayedSound> log;
    float masterVolume = 1;
};
AudioState& audio() {
    static AudioState s;
    return s;
}

// A fresh process has full master volume and has heard nothing.
static const bool kResetHooked = [] {
    Engine::beforeReset().add([] { audio() = AudioState{}; });
    return true;
}();

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 44100. The casts through unsigned char
// keep bytes above 7F from being sign-extended. The caller makes sure that four bytes are there.
uint32_t readU32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::string lastPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// ---- AudioClip

AudioClip::AudioClip(std::string name, float length) : name_(std::move(name)), length_(std::max(0.0f, length)) {}

// Walks the chunks after the 12-byte header and divides the size of the data by the byte rate from
// the format chunk, so 88200 bytes at 44100 per second last 2 seconds. The format chunk has to
// come before the data; otherwise there is no length.
std::optional<float> AudioClip::wavLength(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        // Held in 64 bits so that adding a size near the 32-bit limit to the offset below cannot
        // wrap around.
        uint64_t size = readU32(b, at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return std::nullopt;
            byteRate = readU32(b, body + 8);
        } else if (id == "data") {
            if (byteRate == 0) return std::nullopt;
            // A file cut short holds only what is there.
            uint64_t bytes = std::min<uint64_t>(size, b.size() - body);
            return static_cast<float>(static_cast<double>(bytes) / byteRate);
        }
        uint64_t next = body + size + (size & 1);  // chunks are padded to an even size
        if (next > b.size()) return std::nullopt;
        at = static_cast<size_t>(next);
    }
    return std::nullopt;
}

std::optional<AudioClip> AudioClip::Load(const std::string& path) {
    if (path.empty() || !Resources::exists(path)) {
        Debug::LogWarning("AudioClip '" + path + "' not found");
        return std::nullopt;
    }
    AudioClip c;
    c.name_ = lastPart(path);
    c.path_ = path;
    c.length_ = kDefaultLength;
    std::string file = Application::assetsPath() + "/" + path;
    // The first file that can be read decides, and the bare path serves resources named with their
    // extension. When neither gives a length, the clip still loads with the default one.
    for (const std::string& candidate : {file + ".wav", file}) {
        auto bytes = readFile(candidate);
        if (!bytes) continue;
        if (auto len = wavLength(*bytes)) c.length_ = *len;
        else if (candidate.ends_with(".wav")) Debug::LogWarning("AudioClip '" + path + "' has no readable WAVE header");
        break;
    }
    return c;
}

// Null means no clip and succeeds; on failure out is left as it was.
bool AudioClip::fromJson(const Json& j, AudioClip& out, std::string& error) {
    if (j.is_null()) {
        out = AudioClip{};
        return true;
    }
    if (!j.is_string()) {
        error = "expected a sound resource path";
        return false;
    }
    std::string path = j.get<std::string>();
    if (!Resources::exists(path)) {
        error = "resource '" + path + "' does not exist";
        return false;
    }
    auto c = Load(path);
    if (!c) {
        error = "resource '" + path + "' does not exist";
        return false;
    }
    out = *c;
    return true;
}

// ---- AudioLog

const std::deque<PlayedSound>& AudioLog::entries() { return audio().log; }

size_t AudioLog::count(const std::string& clipName) {
    return static_cast<size_t>(std::count_if(audio().log.begin(), audio().log.end(),
                                             [&](const PlayedSound& p) { return p.clip == clipName; }));
}

void AudioLog::clear() { audio().log.clear(); }

void AudioLog::record(PlayedSound entry) {
    auto& log = audio().log;
    // When full, the oldest entry makes room for the new one.
    if (log.size() >= kCapacity) log.pop_front();
    log.push_back(std::move(entry));
}

// ---- AudioSource

void AudioSource::setClip(AudioClip c) {
    if (c == clip_) return;
    // Comes before the clip is replaced, since the coasting position wraps at the old clip's
    // length. One-shots already started are kept.
    settle();
    clip_ = std::move(c);
    playing_ = false;
    paused_ = false;
    time_ = 0;
    coastIfLooping();
}

void AudioSource::setLoop(bool v) {
    if (v == loop_) return;
    settle();
    loop_ = v;
    coastIfLooping();
}

float AudioSource::time() const {
    if (!coasting_) return time_;
    // From time_ 1.5, coasting for 4 seconds at pitch 2 gives 9.5, which in a clip of length 3 is
    // position 0.5. The length is above 0 here, as coasting requires it.
    const double ran = std::max(0.0, Time::unscaledTimeDouble() - coastFrom_) * std::fabs(pitch_);
    return static_cast<float>(std::fmod(static_cast<double>(time_) + ran, static_cast<double>(clip_.length())));
}

// Must run before a change of pitch, clip or loop, because time() applies the current values to
// the whole coasted span: after 2 seconds at pitch 1, a bare switch to pitch 2 would jump from 2
// to 4. The frame is noted so that update() does not add it a second time.
void AudioSource::settle() {
    if (!coasting_) return;
    time_ = time();
    coastFrom_ = Time::unscaledTimeDouble();
    settledFrame_ = Time::frameCount();
}

// One-shots rule out coasting because update() has to age them. The starting moment is taken on
// entry alone, so calling this on a source that already coasts does not lose the time run so far.
void AudioSource::coastIfLooping() {
    const bool coast = playing_ && loop_ && !paused_ && oneShots_.empty() && clip_.length() > 0;
    if (coast && !coasting_) coastFrom_ = Time::unscaledTimeDouble();
    coasting_ = coast;
    setIdle(coast || paused_ || (!playing_ && oneShots_.empty()));
}

void AudioSource::setVolume(float v) { volume_ = Mathf::Clamp01(std::isnan(v) ? 0.0f : v); }

void AudioSource::setPitch(float p) {
    // NaN falls back to normal speed. Negative pitch is kept, but the clock uses its magnitude, so
    // -2 advances as fast as 2.
    const float to = Mathf::Clamp(std::isnan(p) ? 1.0f : p, -3.0f, 3.0f);
    if (to == pitch_) return;
    settle();
    pitch_ = to;
}

void AudioSource::setTime(float seconds) {
    // Moves the coasting start to now; otherwise the time already coasted would be added to the
    // new position.
    settle();
    float len = clip_.length();
    time_ = Mathf::Clamp(std::isnan(seconds) ? 0.0f : seconds, 0.0f, len);
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::record(const AudioClip& c, float volume, bool oneShot) const {
    PlayedSound p;
    p.frame = Time::frameCount();
    p.source = gameObject() ? gameObject()->name : std::string();
    p.clip = c.name();
    p.volume = volume;
    p.pitch = pitch_;
    p.loop = oneShot ? false : loop_;
    p.oneShot = oneShot;
    AudioLog::record(std::move(p));
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source ('" + (gameObject() ? gameObject()->name : "") + "')");
        return;
    }
    // A clip paused midway goes on from where it was, with no new log entry. If only one-shots
    // were paused, they resume and the clip starts from 0.
    if (paused_) {
        paused_ = false;
        if (playing_) {
            coastIfLooping();
            return;
        }
    }
    playing_ = true;
    time_ = 0;
    // Forces coastIfLooping() to take a new starting moment, so restarting a coasting loop really
    // begins at 0.
    coasting_ = false;
    coastIfLooping();
    record(clip_, volume_, false);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
    coastIfLooping();
}

void AudioSource::Pause() {
    // With nothing sounding there is nothing to pause, so the flag is not left set for a later
    // sound.
    if (!playing_ && oneShots_.empty()) return;
    settle();
    paused_ = true;
    coastIfLooping();
}

void AudioSource::UnPause() {
    paused_ = false;
    coastIfLooping();
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source ('" + (gameObject() ? gameObject()->name : "") + "')");
        return;
    }
    // The one-shot ends coasting, so the loop's position is stored before update() takes over the
    // counting.
    settle();
    oneShots_.push_back({oneShot, std::max(0.0f, volumeScale), 0});
    coastIfLooping();
    // The log gets the combined loudness: volume 0.5 with scale 0.8 is recorded as 0.4. The scale
    // has no upper limit.
    record(oneShot, volume_ * std::max(0.0f, volumeScale), true);
}

float AudioSource::audibleVolume() const {
    if (mute_ || paused_ || !playing_) return 0;
    return volume_ * AudioListener::volume();
}

// Volume and pitch go through their setters so that values from data are clamped too.
void AudioSource::readFields(FieldReader& r) {
    r.read("clip", clip_);
    float v = volume_;
    if (r.read("volume", v)) setVolume(v);
    float p = pitch_;
    if (r.read("pitch", p)) setPitch(p);
    r.read("loop", loop_);
    r.read("mute", mute_);
    r.read("playOnAwake", playOnAwake_);
}

void AudioSource::onEnable() {
    if (playOnAwake_ && clip_) Play();
}

// Clears one-shots and the position as well, so a source enabled again does not carry on midway.
void AudioSource::onDisable() { Stop(); }

void AudioSource::update() {
    // A silent, paused or coasting source leaves the pass here until a change wakes it.
    if (paused_ || (!playing_ && oneShots_.empty())) {
        coastIfLooping();
        return;
    }
    // Unscaled time keeps sound independent of the game's time scale. Pitch ages one-shots as
    // well: a 0.02 second frame at pitch 1.5 counts as 0.03.
    float step = Time::unscaledDeltaTime() * std::fabs(pitch_);
    // Just back from coasting, time_ already holds this frame.
    if (playing_ && settledFrame_ != Time::frameCount()) {
        time_ += step;
        float len = clip_.length();
        if (time_ >= len) {
            if (loop_ && len > 0) {
                // Keeps the overshoot, so a loop of length 2 that reaches 2.3 goes on from 0.3. A
                // looping clip of length 0 stays at 0 below, as there is nothing to wrap by.
                time_ = std::fmod(time_, len);
            } else if (!loop_) {
                playing_ = false;
                time_ = 0;
            } else {
                time_ = 0;
            }
        }
    }
    for (auto& s : oneShots_) s.elapsed += step;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.elapsed >= s.clip.length(); });
    // Once the last one-shot has ended, a loop can coast again and a silent source can go idle.
    coastIfLooping();
}

// ---- AudioListener

float AudioListener::volume() { return audio().masterVolume; }

void AudioListener::setVolume(float v) { audio().masterVolume = Mathf::Clamp01(std::isnan(v) ? 0.0f : v); }

VANTORIA_REGISTER_COMPONENT(AudioSource);
VANTORIA_REGISTER_COMPONENT(AudioListener);

}  // namespace engine

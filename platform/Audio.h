#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {

// A sound resource under assets/. Headless, a clip is its name, its path and its length;
// nothing is decoded.
class AudioClip {
public:
    static constexpr float kDefaultLength = 1.0f;

    AudioClip() = default;
    // A clip made in code rather than loaded from a file.
    AudioClip(std::string name, float length);

    // The resource at assets/<path> with any extension, named after the last part of the path.
    // Its length comes from the header of a ".wav" file, else kDefaultLength. Nothing, with a
    // log line, when no such resource exists.
    static std::optional<AudioClip> Load(const std::string& path);

    // Seconds of sound in a RIFF/WAVE file; nothing when the bytes are not a readable one.
    static std::optional<float> wavLength(std::string_view bytes);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    float length() const { return length_; }
    bool empty() const { return name_.empty(); }
    explicit operator bool() const { return !empty(); }
    bool operator==(const AudioClip&) const = default;

    // Scene data: a resource path, or null for no clip.
    static bool fromJson(const Json& j, AudioClip& out, std::string& error);

private:
    std::string name_;
    std::string path_;
    float length_ = 0;
};

// One sound start, kept so tests can tell what was heard.
struct PlayedSound {
    int64_t frame = 0;
    std::string source;  // name of the source's object
    std::string clip;
    float volume = 0;  // the source's volume times the one-shot scale, before the master volume
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
};

// The latest sound starts, oldest dropped first. Emptied by Engine::reset.
class AudioLog {
public:
    static constexpr size_t kCapacity = 256;
    static const std::deque<PlayedSound>& entries();
    static size_t count(const std::string& clipName);
    static void clear();
    static void record(PlayedSound entry);
};

// Plays one clip at a time, plus any number of one-shots on top. Sound runs on real time:
// the time scale does not slow it, the pitch does. A disabled or inactive source is silent.
class AudioSource : public Component {
public:
    const AudioClip& clip() const { return clip_; }
    // A new clip stops what the source was playing.
    void setClip(AudioClip c);
    float volume() const { return volume_; }
    void setVolume(float v);  // kept within [0, 1]
    float pitch() const { return pitch_; }
    void setPitch(float p);  // kept within [-3, 3]
    bool loop() const { return loop_; }
    void setLoop(bool v);
    bool mute() const { return mute_; }
    void setMute(bool v) { mute_ = v; }
    // Plays the clip whenever the source becomes enabled.
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool v) { playOnAwake_ = v; }
    // Position in the clip, in seconds.
    float time() const;
    void setTime(float seconds);

    bool isPlaying() const;
    bool isPaused() const { return paused_; }

    // From the start; a paused source goes on from where it was paused instead.
    // Nothing without a clip or while the source is disabled.
    void Play();
    // Ends the clip and every one-shot; the position goes back to 0.
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    // What the listener hears of the clip now: 0 when stopped, paused or muted.
    float audibleVolume() const;

    void readFields(FieldReader& r) override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    struct OneShot {
        AudioClip clip;
        float volumeScale;
        float elapsed;
    };
    void record(const AudioClip& c, float volume, bool oneShot) const;
    // A looping clip with nothing else to play goes on by itself: its position is worked out
    // from the clock when asked, and the frame passes the source by. These two bring the
    // position up to now before a change, and decide afresh after it.
    void settle();
    void coastIfLooping();

    AudioClip clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    bool coasting_ = false;
    double coastFrom_ = 0;  // the unscaled clock at which time_ held while coasting
    int64_t settledFrame_ = -1;  // a frame whose step time_ already holds
    std::vector<OneShot> oneShots_;
};

// The ear of the scene. The master volume scales every source; it is 1 after Engine::reset.
class AudioListener : public Component {
public:
    static float volume();
    static void setVolume(float v);  // kept within [0, 1]
};

}  // namespace engine

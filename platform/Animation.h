#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {

// A call a clip makes at a point of its timeline: the named message goes to every enabled
// component of the animated object, with the string parameter, else the float one as text.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    float floatParameter = 0;
    std::string stringParameter;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("time", required(s.time));
        v("functionName", required(s.functionName));
        v("floatParameter", s.floatParameter);
        v("stringParameter", s.stringParameter);
    }
    void fieldsRead(FieldCheck& check) const;
    std::string parameterText() const;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;  // kept in time order

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", required(s.name));
        v("length", s.length);
        v("loop", s.loop);
        v("events", s.events);
    }
    void fieldsRead(FieldCheck& check);
};

// Plays one clip at a time on scaled time. Headless there is no pose to move: a clip is its
// timeline, and what it shows is the events it fires and the clip that is playing.
class Animation : public Component {
public:
    std::vector<AnimationClip> clips;
    // A clip started when the component first starts, unless one is already playing; none when empty.
    std::string playOnStart;

    // From the start; false (with a log line) when the object has no clip of that name.
    bool Play(const std::string& clipName);
    void Stop();
    bool isPlaying() const { return playing_; }
    bool IsPlaying(const std::string& clipName) const { return playing_ && current_ == clipName; }
    const std::string& currentClip() const { return current_; }
    float time() const { return time_; }
    const AnimationClip* GetClip(const std::string& clipName) const;

    void readFields(FieldReader& r) override;
    void start() override;
    void update() override;
    void onDisable() override { Stop(); }

private:
    void fire(const AnimationClip& clip, const AnimationEvent& e);

    std::string current_;
    bool playing_ = false;
    float time_ = 0;
    size_t nextEvent_ = 0;
    unsigned generation_ = 0;  // moves on at every Play and Stop, so an event that changes the clip ends the old run
};

}  // namespace engine

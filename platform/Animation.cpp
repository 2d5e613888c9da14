/*
 * Runs a clip as a timeline: update() adds the frame's time and sends out the events it has
 * reached, through fire(), to the components of the same object. Play and Stop rewind the clock
 * and the event cursor and change the generation, which update() checks after each event to see
 * whether a handler changed the playback. The cursor needs events in time order, which the clip's
 * check after reading provides.
 */
#include "platform/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(Animation);

void AnimationEvent::fieldsRead(FieldCheck& check) const {
    if (!std::isfinite(time) || time < 0) check.fail("time", "expected a time of 0 or more seconds");
    if (functionName.empty()) check.fail("functionName", "expected the name of the function to call");
}

std::string AnimationEvent::parameterText() const {
    return stringParameter.empty() ? Culture::number(floatParameter) : stringParameter;
}

void AnimationClip::fieldsRead(FieldCheck& check) {
    if (!std::isfinite(length) || length <= 0) check.fail("length", "expected a length above 0 seconds");
    for (const auto& e : events)
        if (e.time > length) check.fail("events", "event '" + e.functionName + "' lies after the clip's end");
    // Stable, so events at the same time fire in the order they were written.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

// The clips must be read first, because playOnStart is looked up among them.
void Animation::readFields(FieldReader& r) {
    r.read("clips", clips);
    if (r.read("playOnStart", playOnStart) && !playOnStart.empty() && !GetClip(playOnStart))
        r.fail("playOnStart", "no clip is named '" + playOnStart + "'");
}

void Animation::start() {
    if (!playOnStart.empty() && !playing_) Play(playOnStart);
}

const AnimationClip* Animation::GetClip(const std::string& clipName) const {
    for (const auto& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

bool Animation::Play(const std::string& clipName) {
    if (!GetClip(clipName)) {
        Debug::LogWarning("Animation on '" + name() + "' has no clip '" + clipName + "'");
        return false;
    }
    ++generation_;
    current_ = clipName;
    playing_ = true;
    time_ = 0;
    nextEvent_ = 0;
    return true;
}

void Animation::Stop() {
    ++generation_;
    playing_ = false;
    time_ = 0;
    nextEvent_ = 0;
}

void Animation::update() {
    if (!playing_) return;
    const AnimationClip* clip = GetClip(current_);
    if (!clip) {
        Stop();
        return;
    }
    time_ += Time::deltaTime();
    const unsigned run = generation_;
    // A looping clip may pass its end more than once in a long frame; each pass fires its events.
    while (true) {
        // With a looping clip of length 1 and time_ at 2.5, two passes fire events up to 1, and a
        // third fires those up to 0.5 and returns.
        const float reach = std::min(time_, clip->length);
        while (nextEvent_ < clip->events.size() && clip->events[nextEvent_].time <= reach) {
            // The cursor moves before the call, so a Play inside the handler can set it to 0
            // without this line then stepping past the new run's first event.
            const AnimationEvent& e = clip->events[nextEvent_++];
            fire(*clip, e);
            if (generation_ != run || !gameObject() || !gameObject()->activeInHierarchy()) return;
        }
        if (time_ < clip->length) return;
        // The length test also ends the loop for a length of 0, where subtracting would never
        // bring time_ below the end.
        if (!clip->loop || clip->length <= 0) {
            playing_ = false;
            time_ = clip->length;
            return;
        }
        time_ -= clip->length;
        nextEvent_ = 0;
    }
}

void Animation::fire(const AnimationClip& clip, const AnimationEvent& e) {
    bool delivered = false;
    // Each enabled component is offered the message, even after one has accepted it; a single
    // taker is enough to avoid the warning.
    for (Component* c : gameObject()->GetComponents<Component>())
        if (c->isActiveAndEnabled() && c->receiveMessage(e.functionName, e.parameterText())) delivered = true;
    if (!delivered)
        Debug::LogWarning("AnimationEvent '" + e.functionName + "' of clip '" + clip.name + "' on '" + name() +
                          "' has no receiver");
}

}  // namespace engine

/*
 * Evaluates a curve by finding the first key at or after the given time and blending from the key
 * before it. Keys must be in time order: fieldsRead sorts those read from data, while Linear keeps
 * the order its caller gives.
 */
#include "platform/AnimationCurve.h"

#include <algorithm>

#include "platform/JsonFields.h"

void AnimationCurve::fieldsRead(engine::FieldCheck&) {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& b = keys[i];
        if (time > b.time) continue;
        const Keyframe& a = keys[i - 1];
        float span = b.time - a.time;
        if (span <= 0) return b.value;
        // Keys (0, 10) and (2, 20) at time 0.5 give 10 + 10 * 0.25 = 12.5.
        return a.value + (b.value - a.value) * ((time - a.time) / span);
    }
    return keys.back().value;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve c;
    c.keys = {{timeStart, valueStart}, {timeEnd, valueEnd}};
    return c;
}

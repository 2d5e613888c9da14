#pragma once
#include <vector>

namespace engine {
class FieldCheck;
}

struct Keyframe {
    float time = 0;
    float value = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("time", s.time);
        v("value", s.value);
    }
};

// A value over time, straight between keys and held flat beyond the first and last.
struct AnimationCurve {
    std::vector<Keyframe> keys;

    float Evaluate(float time) const;
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("keys", s.keys);
    }
    // Keys in time order.
    void fieldsRead(engine::FieldCheck& check);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

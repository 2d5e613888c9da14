#pragma once
#include <vector>

namespace engine {
class FieldReader;
}

struct Keyframe {
    float time = 0;
    float value = 0;

    void readFields(engine::FieldReader& r);
};

// A value over time, straight between keys and held flat beyond the first and last.
struct AnimationCurve {
    std::vector<Keyframe> keys;

    float Evaluate(float time) const;
    void readFields(engine::FieldReader& r);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

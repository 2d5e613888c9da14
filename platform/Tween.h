#pragma once
#include <functional>

#include "platform/Object.h"
#include "platform/Routine.h"

namespace engine {

// How a tween moves from start (0) to end (1). Every ease answers 0 at 0 and 1 at 1;
// OutElastic and the Back eases overshoot on the way.
enum class Ease { Linear, SmoothStep, InOutCirc, OutElastic, InOutBack, OutQuad, InOutQuad, OutBack, InSine, OutSine, InOutSine, InCirc, OutCirc };

class Tween {
public:
    // The eased progress for a linear progress t, which is held to 0..1.
    static float evaluate(Ease ease, float t);

    // Calls apply with the eased progress at once and then every frame for `seconds`,
    // ending with exactly the end value. It runs as a routine of the owner, so it stops with
    // the owner's object; realTime ignores the time scale.
    static RoutineHandle run(Component* owner, float seconds, Ease ease, std::function<void(float)> apply,
                             bool realTime = false);
};

}  // namespace engine

/*
 * Computes easing curves and plays them over time. The run method starts a coroutine that passes
 * eased progress to the callback, waits a frame and repeats until progress reaches 1. Progress
 * comes from the time elapsed since the start, not from added frame steps, so uneven frames build
 * up no error.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"
#include "platform/Time.h"

namespace engine {

float Tween::evaluate(Ease ease, float t) {
    // The clamp also keeps the square roots of the circular eases from going negative.
    t = Mathf::Clamp01(t);
    constexpr float kBack = 1.70158f;
    constexpr float kBackInOut = kBack * 1.525f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::SmoothStep: return t * t * (3 - 2 * t);
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1) / 2;
        case Ease::OutElastic: {
            // The formula misses the end by about 0.0005 at t = 1, so both ends are answered
            // directly.
            if (t == 0 || t == 1) return t;
            constexpr float kPeriod = 2 * Mathf::PI / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * kPeriod) + 1;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                float u = 2 * t;
                return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
            }
            float u = 2 * t - 2;
            return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
        }
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::OutBack: {
            float u = t - 1;
            // u runs from -1 to 0, and the result passes 1 once t exceeds about 0.37, then settles
            // back.
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InSine: return t >= 1 ? 1.0f : 1 - std::cos(t * Mathf::PI / 2);
        case Ease::OutSine: return std::sin(t * Mathf::PI / 2);
        case Ease::InOutSine: return t >= 1 ? 1.0f : -(std::cos(Mathf::PI * t) - 1) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    }
    return t;
}

namespace {
double now(bool realTime) { return realTime ? Time::unscaledTimeDouble() : Time::timeDouble(); }

Routine tween(float seconds, Ease ease, std::function<void(float)> apply, bool realTime) {
    const double start = now(realTime);
    // A zero or negative duration starts at 1: apply runs once with the end value, and the
    // division by seconds is never reached.
    float t = seconds > 0 ? 0.0f : 1.0f;
    apply(Tween::evaluate(ease, t));
    while (t < 1) {
        co_await NextFrame{};
        // With seconds = 0.5 and 0.6 elapsed, the ratio 1.2 is held to 1, which ends the loop.
        t = static_cast<float>(std::min(1.0, (now(realTime) - start) / seconds));
        // The last step lands on the end value exactly, whatever the ease's rounding.
        apply(t >= 1 ? 1.0f : Tween::evaluate(ease, t));
    }
}
}  // namespace

RoutineHandle Tween::run(Component* owner, float seconds, Ease ease, std::function<void(float)> apply,
                         bool realTime) {
    if (!apply) return {};
    // The coroutine takes apply by value, so the callback lives in its frame after this call
    // returns.
    return Routines::start(owner, tween(seconds, ease, std::move(apply), realTime));
}

}  // namespace engine

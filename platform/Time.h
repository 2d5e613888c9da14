#pragma once
#include <cstdint>

namespace engine {

struct TimeState {
    double delta = 0, time = 0, unscaledDelta = 0, unscaledTime = 0, scale = 1;
    int64_t frame = 0;
    int captureFramerate = 0;
};

// Frame time. Scaled values follow the time scale; unscaled ones ignore it.
class Time {
public:
    static float deltaTime() { return static_cast<float>(s_.delta); }
    static float time() { return static_cast<float>(s_.time); }
    static double timeDouble() { return s_.time; }
    static float unscaledDeltaTime() { return static_cast<float>(s_.unscaledDelta); }
    static float unscaledTime() { return static_cast<float>(s_.unscaledTime); }
    static double unscaledTimeDouble() { return s_.unscaledTime; }
    static float realtimeSinceStartup() { return static_cast<float>(s_.unscaledTime); }
    static float timeScale() { return static_cast<float>(s_.scale); }
    static void setTimeScale(float scale) { s_.scale = scale < 0 ? 0 : scale; }
    static int64_t frameCount() { return s_.frame; }
    static float fixedDeltaTime() { return 0.02f; }
    // Frames per second a screen recorder asks for; 0 is off. Headless it is only kept.
    static int captureFramerate() { return s_.captureFramerate; }
    static void setCaptureFramerate(int fps) { s_.captureFramerate = fps < 0 ? 0 : fps; }

    // Called by the frame loop only.
    static void beginFrame(double realStep) {
        s_.unscaledDelta = realStep;
        s_.unscaledTime += realStep;
        s_.delta = realStep * s_.scale;
        s_.time += s_.delta;
        ++s_.frame;
    }
    static void reset() { s_ = TimeState{}; }

private:
    static inline TimeState s_{};
};

}  // namespace engine

#pragma once
#include <climits>
#include <cstdint>
#include <string>

#include "platform/Picture.h"

namespace engine {

// Display settings the game asks for. Headless, they are only kept so a front end and the
// tests can read them; Engine::reset puts them back to a fresh process's values.
class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    // Seconds of idle time before the screen dims; NeverSleep keeps it awake.
    static int sleepTimeout();
    static void setSleepTimeout(int value);
    // Frames per second the loop aims for; -1 is the platform's own rate.
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);

    // The whole screen as the last drawn frame shows it, SystemInfo's screen size. Headless,
    // until a front end hands over a frame of that size, the screen is black.
    static Picture readPixels();
    // The front end's side: the frame it has just drawn.
    static void presentFrame(Picture frame);
};

// The graphics quality presets, 0 (lowest) to kLevelCount - 1.
class QualitySettings {
public:
    static constexpr int kLevelCount = 4;
    static constexpr int kDefaultLevel = 2;

    static int GetQualityLevel();
    // A level outside the presets is held to the nearest one, with a warning line.
    static void SetQualityLevel(int level);
};

// The shaders' global maximum level of detail: no material uses a shader pass above it.
class ShaderLOD {
public:
    static int globalMaximumLOD();
    static void setGlobalMaximumLOD(int lod);
};

}  // namespace engine

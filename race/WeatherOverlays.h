#pragma once
#include <functional>

// The race camera's screen overlays the weather effects switch (rain drops, snow, lightning).
// The camera sets these when it exists; unset, the effects switch nothing.
struct WeatherOverlays {
    static inline std::function<void(bool state)> showWaterDrops;
    static inline std::function<void(bool state)> showSnowDrops;
    static inline std::function<void(bool state)> showLightning;

    static void waterDrops(bool state) { if (showWaterDrops) showWaterDrops(state); }
    static void snowDrops(bool state) { if (showSnowDrops) showSnowDrops(state); }
    static void lightning(bool state) { if (showLightning) showLightning(state); }
    static void reset() { showWaterDrops = showSnowDrops = showLightning = nullptr; }
};

// Lets the race controller's weather-quality hook reach the rain or snow on an effect object.
void installWeatherQualityHook();

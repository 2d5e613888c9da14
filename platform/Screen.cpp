/*
 * Keeps display, quality and shader detail settings in one process-wide struct that the static
 * getters and setters share, and registers a hook that puts the struct back to its defaults on an
 * engine reset. A frame handed in by a front end waits in the same struct until a pixel read asks
 * for it.
 */
#include "platform/Screen.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace engine {

namespace {
struct DisplayState {
    int sleepTimeout = Screen::SystemSetting;
    int targetFrameRate = -1;
    int qualityLevel = QualitySettings::kDefaultLevel;
    int maximumLOD = INT_MAX;
    Picture frame;
};
DisplayState& display() {
    static DisplayState s;
    return s;
}

const bool kResetHooked = [] {
    Engine::beforeReset().add([] { display() = DisplayState{}; });
    return true;
}();
}  // namespace

int Screen::sleepTimeout() { return display().sleepTimeout; }
void Screen::setSleepTimeout(int value) { display().sleepTimeout = value; }
int Screen::targetFrameRate() { return display().targetFrameRate; }
void Screen::setTargetFrameRate(int fps) { display().targetFrameRate = fps; }

Picture Screen::readPixels() {
    const SystemInfo& device = SystemInfo::current();
    const Picture& drawn = display().frame;
    // After a change of screen size the held frame no longer fits, so callers get a black picture
    // of the current size instead.
    if (drawn.width == device.screenWidth && drawn.height == device.screenHeight) return drawn;
    return Picture::filled(device.screenWidth, device.screenHeight, Color::black());
}

void Screen::presentFrame(Picture frame) { display().frame = std::move(frame); }

int QualitySettings::GetQualityLevel() { return display().qualityLevel; }

void QualitySettings::SetQualityLevel(int level) {
    // With four presets the range is 0 to 3: 7 is held to 3 and -1 to 0.
    int held = std::clamp(level, 0, kLevelCount - 1);
    if (held != level)
        Debug::LogWarning("Quality level " + std::to_string(level) + " is not a preset; using " + std::to_string(held));
    display().qualityLevel = held;
}

int ShaderLOD::globalMaximumLOD() { return display().maximumLOD; }
void ShaderLOD::setGlobalMaximumLOD(int lod) { display().maximumLOD = lod; }

}  // namespace engine

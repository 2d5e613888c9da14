#include "race_ui/RacerCursors.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Culture.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace RacerCursors {
namespace {
float foldedAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}
}  // namespace

int32_t firstFreePosition(const std::vector<RacerCursor>& racers, int32_t position) {
    for (bool taken = true; taken;) {
        taken = false;
        for (const RacerCursor& other : racers)
            if (other.finalPos == position) {
                ++position;
                taken = true;
                break;
            }
    }
    return position;
}

RacerCursor* atFinalPosition(std::vector<RacerCursor>& racers, int32_t position) {
    for (RacerCursor& r : racers)
        if (r.finalPos == position) return &r;
    return nullptr;
}

void placeMarker(engine::RectTransform& marker, engine::CanvasGroup* fade, engine::Camera& camera,
                 engine::Vector3 over, float fadeDepth) {
    const engine::Vector3 view = camera.WorldToViewportPoint(over);
    marker.anchorMin = marker.anchorMax = engine::Vector2{engine::Mathf::Clamp01(view.x), view.y};
    const float a = view.z > 0 ? engine::Mathf::Clamp01(fadeDepth / view.z) : 0.0f;
    if (fade) fade->alpha = a;
    const float s = std::min(a, 0.9f);
    marker.transform().setLocalScale({s, s, s});
    const float tilt = std::max(std::fabs(foldedAngle(marker.transform().localEulerAngles().z)) - 45.0f, 0.0f);
    marker.anchoredPosition = {0, 45.0f * std::sin(tilt * engine::Mathf::Deg2Rad)};
}

std::string clock(int64_t milliseconds) {
    const int64_t minutes = milliseconds / 60000 % 60;
    const int64_t seconds = milliseconds / 1000 % 60;
    const int64_t hundredths = milliseconds % 1000 / 10;
    return engine::Culture::twoDigits(minutes) + ":" + engine::Culture::twoDigits(seconds) + ":" +
           engine::Culture::twoDigits(hundredths);
}
}  // namespace RacerCursors

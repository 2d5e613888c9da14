#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/RacerCursor.h"
#include "platform/Math.h"

namespace engine {
class Camera;
class CanvasGroup;
class RectTransform;
}  // namespace engine

// What the race standings and the online standings do alike with their racers' cursors.
namespace RacerCursors {
// `position`, or the first place after it that no finished racer holds.
int32_t firstFreePosition(const std::vector<RacerCursor>& racers, int32_t position);
RacerCursor* atFinalPosition(std::vector<RacerCursor>& racers, int32_t position);
// The marker over a racer ahead: anchored where `over` shows on screen, faded and shrunk with its
// depth beyond `fadeDepth`, lifted when the marker is tilted past 45 degrees.
void placeMarker(engine::RectTransform& marker, engine::CanvasGroup* fade, engine::Camera& camera,
                 engine::Vector3 over, float fadeDepth);
// "mm:ss:hh" of a race time in milliseconds.
std::string clock(int64_t milliseconds);
}  // namespace RacerCursors

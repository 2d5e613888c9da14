#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/RacerCursor.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UI.h"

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

// The child by path, quietly: rows and cards of other layouts may leave parts out.
engine::GameObject* childAt(engine::GameObject* parent, const std::string& path);

// Setters that pass over a part the layout leaves out.
inline void setShown(engine::GameObject* g, bool shown) {
    if (g) g->SetActive(shown);
}
inline void setShown(const engine::Handle<engine::GameObject>& g, bool shown) { setShown(g.get(), shown); }
inline void setText(engine::Text* t, const std::string& text) {
    if (t) t->text = text;
}
// Pictures have no pixel size headless; the front end sizes them natively from the sprite.
inline void setSprite(engine::Image* image, const std::string& path) {
    if (image) image->sprite.path = path;
}

// A racer's own copies of the screen's row, marker and progress-point templates, shown.
struct Widgets {
    engine::GameObject* row = nullptr;
    engine::GameObject* marker = nullptr;
    engine::GameObject* point = nullptr;
};
Widgets copyTemplates(engine::GameObject* row, engine::GameObject* marker, engine::GameObject* point);
// The player's row is wider and its progress point shows the player's pointer in the player's colour.
void markPlayer(const Widgets& widgets, const engine::ResourcePath& pointer);
// Points the racer's cursor at its copies: the marker, the row with its flag, cross and place, and
// the progress point; the place shows `place`.
void attach(RacerCursor& racer, const Widgets& widgets, int32_t place);
// Colours the row's name, place and backgrounds.
void tintRow(const RacerCursor& racer, engine::Color color);
// Back to the start of a race: not finished, no flag or cross, marker out of sight, the player's
// row in the player's colour and the others' white.
void resetForRace(RacerCursor& racer);
}  // namespace RacerCursors

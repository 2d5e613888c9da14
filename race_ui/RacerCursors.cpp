/*
 * Holds the steps for showing racers that do not depend on how a race is run: copying the
 * templates, binding the copies to a RacerCursor, placing the marker and finding a free place. A
 * caller makes the copies with copyTemplates, may mark the player's, and hands them to attach;
 * resetForRace and tintRow then work through the handles that attach stored. Nothing is kept here
 * between calls, so the state lives in the caller's cursors.
 */
#include "race_ui/RacerCursors.h"

#include <algorithm>
#include <cmath>

#include "core/GameColors.h"
#include "platform/Camera.h"
#include "platform/Culture.h"
#include "platform/Render.h"
#include "platform/UI.h"

namespace RacerCursors {
namespace {
constexpr const char* kRowParts[] = {"name", "position", "left_bg", "right_bg"};

template <typename C>
C* ensure(engine::GameObject* g) {
    if (!g) return nullptr;
    if (C* c = g->GetComponent<C>()) return c;
    return g->AddComponent<C>();
}

// The copy joins the template's parent, so both share one layout; it is activated because the
// template itself may be hidden.
engine::GameObject* copyOf(engine::GameObject* tmpl) {
    if (!tmpl) return nullptr;
    engine::GameObject* copy = engine::Instantiate(tmpl, tmpl->parent());
    if (!copy) return nullptr;
    copy->transform().setLocalScale(engine::Vector3::one());
    copy->SetActive(true);
    return copy;
}

float foldedAngle(float degrees) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350
    // becomes -10 and -190 becomes 170.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}
}  // namespace

int32_t firstFreePosition(const std::vector<RacerCursor>& racers, int32_t position) {
    // The scan starts over after each step because a racer already passed may hold the new place:
    // with 2 and 1 held in that order, 1 moves to 2, then to 3.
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

// The result points into `racers`, so it lasts only until the vector is reassigned or reallocated.
RacerCursor* atFinalPosition(std::vector<RacerCursor>& racers, int32_t position) {
    for (RacerCursor& r : racers)
        if (r.finalPos == position) return &r;
    return nullptr;
}

void placeMarker(engine::RectTransform& marker, engine::CanvasGroup* fade, engine::Camera& camera,
                 engine::Vector3 over, float fadeDepth) {
    const engine::Vector3 view = camera.WorldToViewportPoint(over);
    marker.anchorMin = marker.anchorMax = engine::Vector2{engine::Mathf::Clamp01(view.x), view.y};
    // A point behind the camera gets 0, and the test also keeps a zero depth out of the division;
    // with fadeDepth 15, a depth of 30 gives 0.5.
    const float a = view.z > 0 ? engine::Mathf::Clamp01(fadeDepth / view.z) : 0.0f;
    if (fade) fade->alpha = a;
    const float s = std::min(a, 0.9f);
    marker.transform().setLocalScale({s, s, s});
    // A tilt of 75 degrees is 30 over the limit and lifts the marker by 45 * sin(30) = 22.5; up to
    // 45 degrees there is no lift.
    const float tilt = std::max(std::fabs(foldedAngle(marker.transform().localEulerAngles().z)) - 45.0f, 0.0f);
    marker.anchoredPosition = {0, 45.0f * std::sin(tilt * engine::Mathf::Deg2Rad)};
}

std::string clock(int64_t milliseconds) {
    // 83456 ms gives 1, 23 and 45, so "01:23:45"; the minutes wrap after 59 and whole hours are
    // dropped.
    const int64_t minutes = milliseconds / 60000 % 60;
    const int64_t seconds = milliseconds / 1000 % 60;
    const int64_t hundredths = milliseconds % 1000 / 10;
    return engine::Culture::twoDigits(minutes) + ":" + engine::Culture::twoDigits(seconds) + ":" +
           engine::Culture::twoDigits(hundredths);
}

engine::GameObject* childAt(engine::GameObject* parent, const std::string& path) {
    if (!parent) return nullptr;
    engine::Transform* t = parent->transform().Find(path);
    return t ? t->gameObject() : nullptr;
}

Widgets copyTemplates(engine::GameObject* row, engine::GameObject* marker, engine::GameObject* point) {
    Widgets made{copyOf(row), copyOf(marker), copyOf(point)};
    if (made.point) made.point->transform().setLocalPosition(engine::Vector3::zero());
    return made;
}

void markPlayer(const Widgets& widgets, const engine::ResourcePath& pointer) {
    if (auto* layout = ensure<engine::LayoutElement>(widgets.row)) layout->preferredWidth = 350;
    if (auto* img = widgets.point ? widgets.point->GetComponent<engine::Image>() : nullptr) {
        img->sprite = pointer;
        img->color = GameColors::racePlayerColor;
    }
}

void attach(RacerCursor& racer, const Widgets& widgets, int32_t place) {
    racer.cursorGroup.reset(ensure<engine::CanvasGroup>(widgets.marker));
    racer.cursorRect.reset(ensure<engine::RectTransform>(widgets.marker));
    racer.listRect.reset(ensure<engine::RectTransform>(widgets.row));
    racer.listFlag.reset(childAt(widgets.row, "flag"));
    racer.listCross.reset(childAt(widgets.row, "cross"));
    engine::GameObject* pos = childAt(widgets.row, "position");
    racer.listPos.reset(pos ? pos->GetComponent<engine::Text>() : nullptr);
    racer.progressPoint.reset(ensure<engine::RectTransform>(widgets.point));
    if (engine::Text* shown = racer.listPos.get()) shown->text = std::to_string(place);
}

void tintRow(const RacerCursor& racer, engine::Color color) {
    engine::GameObject* row = racer.listRect ? racer.listRect->gameObject() : nullptr;
    for (const char* name : kRowParts) {
        engine::GameObject* p = childAt(row, name);
        if (!p) continue;
        if (auto* t = p->GetComponent<engine::Text>()) t->color = color;
        if (auto* img = p->GetComponent<engine::Image>()) img->color = color;
    }
}

void resetForRace(RacerCursor& racer) {
    racer.raceEnded = racer.eliminated = false;
    racer.finalPos = 0;
    racer.finalTime = 0;
    if (auto* rect = racer.cursorRect.get()) rect->anchoredPosition = {0, -5000};
    if (auto* cross = racer.listCross.get()) cross->SetActive(false);
    if (auto* flag = racer.listFlag.get()) flag->SetActive(false);
    // Elimination hides the point and a finish hides the marker, so a restart has to switch both
    // back on.
    if (auto* p = racer.progressPoint.get()) p->gameObject()->SetActive(true);
    if (auto* m = racer.cursorRect.get()) m->gameObject()->SetActive(true);
    tintRow(racer, racer.id == 0 ? GameColors::racePlayerColor : engine::Color::white());
}

}  // namespace RacerCursors

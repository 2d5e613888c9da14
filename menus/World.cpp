/*
 * Turns the globe each frame and drives a fade for each point's marker. The update loop compares a
 * point's angle with the visible window and starts a routine when the marker's state no longer
 * fits. The two flags in the point link loop and routine: isVisible holds the state being faded
 * towards, and isAnimating blocks a second fade until the first ends.
 */
#include "menus/World.h"

#include "platform/Math.h"
#include "platform/Time.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(World);

namespace {
void setLook(engine::Image* marker, float alpha, float scale) {
    if (!marker) return;
    marker->color = {1, 1, 1, alpha};
    marker->gameObject()->transform().setLocalScale({scale, scale, scale});
}
}  // namespace

void World::readFields(engine::FieldReader& r) { r.read("points", points); }

float World::turnOf(const WorldPointData& point) {
    const engine::GameObject* p = point.tranform.get();
    return p ? p->transform().eulerAngles().y : 0;
}

void World::onEnable() {
    // Markers of an earlier showing start over hidden.
    stopAllRoutines();
    // A fade stopped part-way never reaches the line that clears isAnimating, so it is cleared
    // here or the marker could not fade again.
    for (WorldPointData& point : points) {
        point.isVisible = false;
        point.isAnimating = false;
        if (engine::Image* marker = point.image.get()) marker->color = {1, 1, 1, 0};
    }
}

void World::update() {
    transform().Rotate({0, engine::Time::deltaTime() * kDegreesPerSecond, 0});
    for (size_t i = 0; i < points.size(); ++i) {
        WorldPointData& point = points[i];
        const float y = turnOf(point);
        // At 40 degrees a second the window from 110 to 230 lasts 3 seconds, and a fade of 0.3
        // seconds covers about 12 degrees.
        if (!point.isVisible && !point.isAnimating && y > kShowFrom && y < kShowTo) startRoutine(makeVisible(i));
        else if (point.isVisible && !point.isAnimating && y > kShowTo) startRoutine(makeHidden(i));
        const engine::GameObject* p = point.tranform.get();
        engine::Image* marker = point.image.get();
        if (p && marker) {
            const engine::Vector3 at = p->transform().position();
            marker->gameObject()->transform().setPosition({at.x, at.y, 1});
        }
    }
}

engine::Routine World::makeVisible(size_t index) { return fade(index, true); }

engine::Routine World::makeHidden(size_t index) { return fade(index, false); }

engine::Routine World::fade(size_t index, bool show) {
    if (index >= points.size()) co_return;
    points[index].isVisible = show;
    points[index].isAnimating = true;
    const float start = engine::Time::time();
    while (engine::Time::time() - start < kFadeSeconds) {
        const float t = (engine::Time::time() - start) / kFadeSeconds;
        const float alpha = show ? t : 1 - t;
        const float scale = show ? engine::Mathf::Lerp(kHiddenScale, kShownScale, t)
                                 : engine::Mathf::Lerp(kShownScale, kHiddenScale, t);
        // Halfway through, t = 0.5 gives alpha 0.5 and scale 0.5 in both directions.
        setLook(points[index].image.get(), alpha, scale);
        co_await engine::WaitForEndOfFrame{};
    }
    // The loop ends once the time is up, usually without drawing t = 1, so the exact end look is
    // set here.
    setLook(points[index].image.get(), show ? 1.0f : 0.0f, show ? kShownScale : kHiddenScale);
    points[index].isAnimating = false;
}

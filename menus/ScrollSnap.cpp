/*
 * Turns a free scroll view into pages that come to rest at fixed positions. start gathers the
 * pages, and after a delay positionPages computes one normalized scroll position per page into
 * points, which runs parallel to elements. GotoTarget jumps to a page at once, while GotoLevel and
 * the end of a drag set a target that update glides to. currentElement is the page aimed at, and
 * both the pagination dots and the page scales follow it.
 */
#include "menus/ScrollSnap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DataController.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(ScrollElement);
VANTORIA_REGISTER_COMPONENT(ScrollSnap);

using engine::Vector2;
using engine::Vector3;

void ScrollElement::readFields(engine::FieldReader& r) { r.read("levelType", levelType); }

void ScrollSnap::readFields(engine::FieldReader& r) {
    r.read("snapSpeed", snapSpeed);
    r.read("inertiaCutoffMagnitude", inertiaCutoffMagnitude);
    r.read("activeElementScale", activeElementScale);
    r.read("inactiveElementScale", inactiveElementScale);
    r.read("pagination", pagination);
    r.read("snapInH", snapInH);
    r.read("snapInV", snapInV);
}

void ScrollSnap::start() {
    engine::ScrollView* view = GetComponent<engine::ScrollView>();
    if (!view) {
        engine::Debug::LogWarning("ScrollSnap '" + name() + "' has no scroll view beside it; it stays idle");
        // scroll_ stays empty here and no pages are gathered, so the other methods find nothing to
        // move.
        return;
    }
    scroll_.reset(view);
    view->inertia = true;
    view->onDrag.add(this, &ScrollSnap::dragStep);
    view->onEndDrag.add(this, &ScrollSnap::dragEnded);

    elements.clear();
    if (engine::RectTransform* content = view->content.get()) {
        pageCount = content->gameObject()->transform().childCount();
        std::vector<ScrollElement*> found;
        content->gameObject()->GetComponentsInChildren(found, true);
        // The search also goes below the direct children, so the list is cut at the number of
        // direct children to keep it from outgrowing the page count.
        for (size_t i = 0; i < found.size() && static_cast<int32_t>(i) < pageCount; ++i) elements.emplace_back(found[i]);
    }
    const engine::SystemInfo& screen = engine::SystemInfo::current();
    // Width over height, for example 1.78 on a 1920 by 1080 screen. A screen without a height
    // gives 0 instead of a division by zero.
    screenRate = screen.screenHeight > 0 ? static_cast<float>(screen.screenWidth) / screen.screenHeight : 0;
    // The layout settles during the first frames, so the pages are measured a little later.
    invoke("positionPages", kPositionDelay, [this] { positionPages(); });
}

void ScrollSnap::onDestroy() {
    if (engine::ScrollView* view = scroll_.get()) {
        view->onDrag.removeAll(this);
        view->onEndDrag.removeAll(this);
    }
}

void ScrollSnap::positionPages() {
    engine::ScrollView* view = scroll_.get();
    engine::RectTransform* content = view ? view->content.get() : nullptr;
    if (!content || elements.empty()) return;
    totalWidth = content->rect().width;
    const float viewWidth = kCanvasHeight * screenRate;
    // Content no wider than the view has nothing to scroll: every page sits at the start.
    const float range = totalWidth - viewWidth;
    points.clear();
    for (const auto& e : elements) {
        // A page that is gone or has no rect still adds a point, because points and elements are
        // read with the same index.
        ScrollElement* page = e.get();
        engine::RectTransform* rect = page ? page->GetComponent<engine::RectTransform>() : nullptr;
        const float x = rect ? rect->anchoredPosition.x : 0;
        // A page too near an edge to be centred stops at that edge, where a glide to it can end.
        points.push_back(range > 0 ? engine::Mathf::Clamp01((x - viewWidth / 2) / range) : 0);
    }
    const LevelType selected = DataController::instance()->selectedLevel();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (ScrollElement* page = elements[i].get(); page && page->levelType == selected) {
            GotoTarget(static_cast<int32_t>(i));
            return;
        }
    }
    // No page carries the selected level, so the view goes to the page that was current before.
    GotoTarget(currentElement);
}

// Zero until positionPages has filled points. Until then GotoTarget refuses with a warning,
// GotoLevel finds no page and the end of a drag is ignored.
int32_t ScrollSnap::pagesPlaced() const {
    return static_cast<int32_t>(std::min(points.size(), elements.size()));
}

void ScrollSnap::GotoTarget(int32_t page) {
    if (page < 0 || page >= pagesPlaced()) {
        engine::Debug::LogWarning("ScrollSnap '" + name() + "': no page " + std::to_string(page) + " of " +
                                  std::to_string(pagesPlaced()) + "; the view stays");
        return;
    }
    currentElement = page;
    if (snapInH) setHorizontal(points[static_cast<size_t>(page)]);
    if (snapInV) setVertical(points[static_cast<size_t>(page)]);
    RescaleElements();
    CheckPages();
}

// Glides to the first page of the given level and leaves the view alone if there is none. The
// current page and its dot change at once, before the glide has arrived.
void ScrollSnap::GotoLevel(LevelType map) {
    for (int32_t i = 0; i < pagesPlaced(); ++i) {
        ScrollElement* page = elements[static_cast<size_t>(i)].get();
        if (!page || page->levelType != map) continue;
        currentElement = i;
        if (snapInH) {
            LerpH = true;
            targetH = points[static_cast<size_t>(i)];
        }
        if (snapInV) {
            LerpV = true;
            targetV = points[static_cast<size_t>(i)];
        }
        CheckPages();
        // With no glide running, update would not touch the scales, so they are set directly.
        if (!LerpH && !LerpV) RescaleElements();
        dragInit = true;
        return;
    }
}

// With points 0, 0.5 and 1, a position of 0.7 gives index 1. On a tie the lower index wins, and an
// empty list gives 0, so a caller must check that pages exist before using the result as an index.
int32_t ScrollSnap::FindNearest(float position, const std::vector<float>& list) {
    int32_t nearest = 0;
    float best = INFINITY;
    for (size_t i = 0; i < list.size(); ++i) {
        const float d = std::fabs(list[i] - position);
        if (d < best) {
            best = d;
            nearest = static_cast<int32_t>(i);
        }
    }
    return nearest;
}

// Dots are matched to pages by their order among the children; a child without a toggle still
// takes up its number.
void ScrollSnap::CheckPages() {
    engine::GameObject* dots = pagination.get();
    if (!dots) return;
    const auto& children = dots->children();
    for (size_t k = 0; k < children.size(); ++k)
        if (engine::Toggle* dot = children[k]->GetComponent<engine::Toggle>())
            dot->setIsOn(static_cast<int32_t>(k) == currentElement);
}

void ScrollSnap::RescaleElements() {
    for (size_t i = 0; i < elements.size(); ++i)
        if (ScrollElement* page = elements[i].get()) {
            const float s = scaleFor(static_cast<int32_t>(i));
            page->gameObject()->transform().setLocalScale({s, s, s});
        }
}

void ScrollSnap::scaleToward(float k) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (ScrollElement* page = elements[i].get()) {
            const float s = scaleFor(static_cast<int32_t>(i));
            engine::Transform& t = page->gameObject()->transform();
            t.setLocalScale(Vector3::Lerp(t.localScale(), {s, s, s}, k));
        }
}

void ScrollSnap::dragStep(Vector2) {
    // dragInit marks the first step of a drag. The page nearest at that moment is remembered, so
    // the end of the drag can tell a flick from a move to another page.
    if (dragInit) {
        dragStartNearest = FindNearest(position().x, points);
        dragInit = false;
    }
    // A running glide is dropped, otherwise update would pull the view away from the finger.
    LerpH = false;
    LerpV = false;
}

void ScrollSnap::dragEnded() {
    engine::ScrollView* view = scroll_.get();
    if (!view || pagesPlaced() == 0) return;
    currentElement = FindNearest(position().x, points);
    const Vector2 velocity = view->velocity();
    // A fast release that is still nearest to the page it began on counts as a flick and moves on
    // by one page. Leftward speed is negative and leads to the next page.
    if (currentElement == dragStartNearest && velocity.magnitude() > inertiaCutoffMagnitude) {
        if (velocity.x < 0)
            ++currentElement;
        else if (velocity.x > 1)
            --currentElement;
        // A flick past either end stays on the end page: with three pages, index 3 becomes 2.
        currentElement = std::clamp(currentElement, 0, pagesPlaced() - 1);
    }
    if (view->horizontal && snapInH) {
        LerpH = true;
        targetH = points[static_cast<size_t>(currentElement)];
    }
    if (view->vertical && snapInV) {
        LerpV = true;
        targetV = points[static_cast<size_t>(currentElement)];
    }
    CheckPages();
    if (!LerpH && !LerpV) RescaleElements();
    dragInit = true;
}

void ScrollSnap::update() {
    if (!LerpH && !LerpV) return;
    // The share of the remaining way covered in this frame. With snapSpeed 10 at 60 frames a
    // second it is about 0.167, so a glide from 0 to 0.5 first moves to about 0.083 and then slows
    // down. The scales use the same share and so settle along with the position.
    const float k = snapSpeed * engine::Time::deltaTime();
    if (LerpH) {
        const float x = engine::Mathf::Lerp(position().x, targetH, k);
        setHorizontal(x);
        scaleToward(k);
        if (std::fabs(x - targetH) < kArrived) LerpH = false;
    }
    if (LerpV) {
        const float y = engine::Mathf::Lerp(position().y, targetV, k);
        setVertical(y);
        scaleToward(k);
        if (std::fabs(y - targetV) < kArrived) LerpV = false;
    }
}

Vector2 ScrollSnap::position() const {
    engine::ScrollView* view = scroll_.get();
    return view ? view->normalizedPosition() : Vector2{};
}

void ScrollSnap::setHorizontal(float x) {
    // The view takes both axes together, so the current value of the other axis is passed back
    // unchanged.
    if (engine::ScrollView* view = scroll_.get()) view->setNormalizedPosition({x, view->normalizedPosition().y});
}

void ScrollSnap::setVertical(float y) {
    if (engine::ScrollView* view = scroll_.get()) view->setNormalizedPosition({view->normalizedPosition().x, y});
}

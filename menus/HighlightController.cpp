/*
 * Darkens the menu around one widget, shrinks the opening onto it and then shows a titled note.
 * awake() puts show, isOpen and hide into the hooks of MenuScreens, through which other menu code
 * can reach the spotlight without this class. show() starts opening() as a routine, which places
 * circle, arrow and note, runs the radius animation over several frames and fills in the texts
 * last. opening() also leaves the widget, its screen point and its radius in static fields, and
 * click() reads them to decide whether a tap is passed on.
 */
#include "menus/HighlightController.h"

#include <cmath>

#include "menus/MenuScreens.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(HighlightController);

namespace {
// The constant exists for its side effect: its initialiser runs at program start and registers the
// cleanup, because static fields would otherwise keep their values across an engine reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { HighlightController::resetStatics(); });
    return true;
}();

void setShown(const engine::Handle<engine::GameObject>& g, bool shown) {
    if (engine::GameObject* o = g.get()) o->SetActive(shown);
}

// The camera's picture is the screen.
engine::Vector2 screenSize() {
    const engine::SystemInfo& si = engine::SystemInfo::current();
    return {static_cast<float>(si.screenWidth), static_cast<float>(si.screenHeight)};
}
}  // namespace

void HighlightController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
    target.reset();
    targetPosition = {};
    targetRadius = 0;
}

void HighlightController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("uiCamera", uiCamera);
    engine::Material::readField(r, "maskMaterial", maskMaterial);
    r.read("boxGO", boxGO);
    r.read("arrowTLGO", arrowTLGO);
    r.read("arrowTRGO", arrowTRGO);
    r.read("arrowBLGO", arrowBLGO);
    r.read("arrowBRGO", arrowBRGO);
    r.read("box", box);
    r.read("title", title);
    r.read("description", description);
}

void HighlightController::awake() {
    _instance.set(this);
    // The instance that woke last owns the hooks, so an older one destroyed later leaves them
    // alone.
    hooksOwner_ = this;
    engine::Handle<HighlightController> self(this);
    MenuScreens::showSpotlight = [](engine::Image* widget, float radius, const std::string& titleText,
                                    const std::string& descriptionText) {
        show(widget, radius, titleText, descriptionText);
    };
    MenuScreens::isSpotlightOpen = [] { return isOpen(); };
    // Holds a handle, so a call after this object is gone does nothing; the other two hooks look
    // the instance up at each call.
    MenuScreens::hideSpotlight = [self] {
        if (HighlightController* spot = self.get()) spot->hide();
    };
}

void HighlightController::onDestroy() {
    if (_instance.peek() == this) _instance.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::showSpotlight = nullptr;
    MenuScreens::isSpotlightOpen = nullptr;
    MenuScreens::hideSpotlight = nullptr;
}

bool HighlightController::isOpen() {
    HighlightController* spot = instance();
    return spot && spot->container && spot->container->activeSelf();
}

// Eases out along a quarter sine: half of the time already covers about 71 percent of the way.
// From 2 to 0.25 that gives about 0.76 at value 0.5.
float HighlightController::sinLerp(float start, float end, float value) {
    return engine::Mathf::Lerp(start, end, std::sin(value * engine::Mathf::PI * 0.5f));
}

// A widget without a RectTransform is projected through the camera, and without a camera its world
// x and y are taken as pixels.
engine::Vector2 HighlightController::screenPointOf(const engine::Image& widget, const engine::Camera* camera) {
    if (const auto* rt = widget.GetComponent<engine::RectTransform>()) return rt->screenPoint();
    const engine::Vector3 world = widget.gameObject()->transform().position();
    if (!camera) return {world.x, world.y};
    const engine::Vector3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
}

void HighlightController::show(engine::Image* widget, float radius, const std::string& titleText,
                               const std::string& descriptionText) {
    HighlightController* spot = instance();
    if (!spot) {
        engine::Debug::LogWarning("HighlightController: no spotlight in the scene to show");
        return;
    }
    if (!widget) {
        engine::Debug::LogWarning("HighlightController: nothing to highlight");
        return;
    }
    // A new opening takes over from one still running.
    spot->stopRoutine(spot->opening_);
    // The routine outlives this call, so it gets a handle and its own copies of the texts instead
    // of the pointer and references passed in here.
    spot->opening_ =
        spot->startRoutine(spot->opening(engine::Handle<engine::Image>(widget), radius, titleText, descriptionText));
}

engine::Routine HighlightController::opening(engine::Handle<engine::Image> widget, float radius, std::string titleText,
                                             std::string descriptionText) {
    engine::Image* shown = widget.get();
    if (!shown) co_return;
    const engine::Vector2 size = screenSize();
    const float w = size.x;
    const float h = size.y;
    const engine::Vector2 p = screenPointOf(*shown, uiCamera.get());
    target = widget;
    targetPosition = p;
    targetRadius = radius;

    // Both coordinates become shares of the width, and y is first raised by half of what the width
    // exceeds the height by. On 1280 by 720 the middle (640, 360) gives (360 + 280) / 1280 = 0.5,
    // and the bottom edge gives about 0.22.
    const float widthLessHeight = static_cast<float>(static_cast<int>(w) - static_cast<int>(h));
    const engine::Vector2 centre{p.x / w, (p.y + widthLessHeight * 0.5f) / w};
    if (engine::Material* m = maskMaterial.get()) {
        m->SetColor("_Center", {centre.x, centre.y, 0, 0});
        m->SetFloat("_Radius", kStartRadius);
    }
    setShown(container, true);

    // The note goes towards the middle of the screen. For a widget at the upper right with radius
    // 60, the pivot is (1, 1), the offset (-170, -103), and the top right arrow shows.
    const bool right = p.x > w * 0.5f;
    const bool above = p.y > h * 0.5f;
    const engine::Vector2 pivot{right ? 1.0f : 0.0f, above ? 1.0f : 0.0f};
    const engine::Vector2 offset{right ? -110 - radius : radius + 110, above ? -43 - radius : radius + 43};
    for (const auto* arrow : {&arrowTLGO, &arrowTRGO, &arrowBLGO, &arrowBRGO}) setShown(*arrow, false);
    setShown(right ? (above ? arrowTRGO : arrowBRGO) : (above ? arrowTLGO : arrowBLGO), true);
    if (engine::RectTransform* b = box.get()) {
        b->pivot = pivot;
        b->anchorMin = centre;
        b->anchorMax = centre;
        b->anchoredPosition = offset;
    }

    const float start = engine::Time::time();
    const float end = start + kOpenSeconds;
    const float finalRadius = radius / kRadiusScale;
    while (engine::Time::time() < end) {
        if (engine::Material* m = maskMaterial.get())
            m->SetFloat("_Radius", sinLerp(kStartRadius, finalRadius, (engine::Time::time() - start) / kOpenSeconds));
        co_await engine::WaitForEndOfFrame{};
    }
    // The last pass of the loop falls short of the end time, so the exact final radius is set
    // here; radius 60 ends at 60 / 720, about 0.083.
    if (engine::Material* m = maskMaterial.get()) m->SetFloat("_Radius", finalRadius);
    if (engine::Text* t = title.get()) t->text = titleText;
    if (engine::Text* d = description.get()) d->text = descriptionText;
    setShown(boxGO, true);
}

void HighlightController::hide() {
    // Closed while still opening, the note must not appear afterwards.
    stopRoutine(opening_);
    // The static target stays set, since click() still reads it after calling this.
    setShown(boxGO, false);
    setShown(container, false);
}

void HighlightController::click(engine::Vector2 screenPosition) {
    // A tap on the rim or outside the circle is ignored and the spotlight stays open.
    if ((screenPosition - targetPosition).magnitude() >= targetRadius) return;
    // Closed before the tap is forwarded, so a spotlight opened by the widget's own handler is not
    // shut again.
    hide();
    engine::Image* widget = target.get();
    if (!widget || !engine::forwardClick(widget->gameObject()))
        engine::Debug::LogWarning("HighlightController: the highlighted widget took no tap");
}

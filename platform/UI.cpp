/*
 * Works out where UI boxes land on the screen and turns simulated taps, drags and typing into
 * widget state and events. Box geometry is computed on each query by recursing through the parents
 * to the root canvas or the screen, so a changed anchor, scale or parent counts at the next read.
 * Widgets share one usability check, which also walks the parents for locking canvas groups.
 * ScrollView moves its content in screen coordinates through RectTransform and needs update()
 * between drag steps to measure speed. InputField and Typewriter step through UTF-8 with the same
 * helper.
 */
#include "platform/UI.h"

#include <algorithm>
#include <cmath>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"

namespace engine {
VANTORIA_REGISTER_COMPONENT(RectTransform);
VANTORIA_REGISTER_COMPONENT(LayoutElement);
VANTORIA_REGISTER_COMPONENT(Canvas);
VANTORIA_REGISTER_COMPONENT(CanvasGroup);
VANTORIA_REGISTER_COMPONENT(Text);
VANTORIA_REGISTER_COMPONENT(Image);
VANTORIA_REGISTER_COMPONENT(Shadow);
VANTORIA_REGISTER_COMPONENT(TextMesh);
VANTORIA_REGISTER_COMPONENT(RawImage);
VANTORIA_REGISTER_COMPONENT(SpriteRenderer);
VANTORIA_REGISTER_COMPONENT(Button);
VANTORIA_REGISTER_COMPONENT(PressArea);
VANTORIA_REGISTER_COMPONENT(ToggleGroup);
VANTORIA_REGISTER_COMPONENT(Toggle);
VANTORIA_REGISTER_COMPONENT(Slider);
VANTORIA_REGISTER_COMPONENT(ScrollView);
VANTORIA_REGISTER_COMPONENT(InputField);
VANTORIA_REGISTER_COMPONENT(Typewriter);

namespace {
Vector2 times(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// How an object's own space lies on the screen: screen = origin + scale * local, and its box
// in that space.
struct Frame {
    // For a laid-out box this is the pivot's place on the screen, since the pivot is the zero
    // point of the box's own space.
    Vector2 origin;
    Vector2 scale{1, 1};
    Rect rect;
};

Frame screenFrame() {
    const SystemInfo& si = SystemInfo::current();
    return {{0, 0}, {1, 1}, {0, 0, static_cast<float>(si.screenWidth), static_cast<float>(si.screenHeight)}};
}

// Only the topmost canvas stands for the screen; a canvas nested under another is laid out through
// its RectTransform like any other box.
bool isRootCanvas(const GameObject* g) {
    if (!g->GetComponent<Canvas>()) return false;
    for (const GameObject* p = g->parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

// The point of the parent's box that anchoredPosition is measured from. With anchors apart, the
// pivot picks a point between them: a parent spanning 0 to 200, anchors 0 and 1 and a pivot of
// 0.25 give 50.
Vector2 anchorReference(const RectTransform& rt, const Rect& parent) {
    Vector2 a{Mathf::LerpUnclamped(rt.anchorMin.x, rt.anchorMax.x, rt.pivot.x),
              Mathf::LerpUnclamped(rt.anchorMin.y, rt.anchorMax.y, rt.pivot.y)};
    return parent.min() + times(parent.size(), a);
}

// With both anchors on one point the size is just sizeDelta. Spread from 0 to 1 in a parent 200
// wide, a sizeDelta of -20 gives 180.
Vector2 sizeIn(const RectTransform& rt, const Rect& parent) {
    return times(parent.size(), rt.anchorMax - rt.anchorMin) + rt.sizeDelta;
}

// Running past the top of the tree counts as the screen, so a box without any canvas is still laid
// out. The root canvas's own RectTransform is ignored, and an object without a rect passes on its
// parent's frame with its own scale left out.
Frame frameOf(const GameObject* g) {
    if (!g || isRootCanvas(g)) return screenFrame();
    Frame pf = frameOf(g->parent());
    const RectTransform* rt = g->GetComponent<RectTransform>();
    if (!rt) return pf;
    Vector2 size = sizeIn(*rt, pf.rect);
    Vector3 ls = g->transform().localScale();
    Frame f;
    // The offset is scaled by the parent's scale, not by the box's own, which applies only inside
    // the box. With a parent origin of 100, a scale of 2 and an offset of 30, the pivot lands at
    // 160.
    f.origin = pf.origin + times(pf.scale, anchorReference(*rt, pf.rect) + rt->anchoredPosition);
    f.scale = times(pf.scale, {ls.x, ls.y});
    // Shifted so that the pivot sits at zero: 100 wide with a pivot of 0.5 runs from -50 to 50.
    f.rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    return f;
}

// Skips the continuation bytes (10xxxxxx) that follow a lead byte, so a two-byte character at 0
// answers 2. It moves on by at least one byte, so the loops built on it end even on malformed
// text. Call it with i inside the text.
size_t nextCharacter(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// The first `limit` characters of a UTF-8 text, never cutting one in half.
std::string firstCharacters(const std::string& s, int limit) {
    // Zero or less means no limit, so the whole text comes back, not an empty one.
    if (limit <= 0) return s;
    size_t i = 0;
    for (int n = 0; n < limit && i < s.size(); ++n) i = nextCharacter(s, i);
    return s.substr(0, i);
}

void sizeToPicture(Component& c, const std::shared_ptr<const Picture>& picture) {
    if (!picture) {
        Debug::LogWarning("setNativeSize on '" + c.name() + "': there is no picture");
        return;
    }
    RectTransform* rt = c.GetComponent<RectTransform>();
    if (!rt) {
        Debug::LogWarning("setNativeSize on '" + c.name() + "': the object has no RectTransform");
        return;
    }
    // Spread anchors would add a share of the parent's size to sizeDelta. Bringing them together
    // makes sizeDelta the whole size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {static_cast<float>(picture->width), static_cast<float>(picture->height)};
}
}  // namespace

Rect RectTransform::rect() const { return frameOf(gameObject()).rect; }

Rect RectTransform::screenRect() const {
    Frame f = frameOf(gameObject());
    Vector2 a = f.origin + times(f.scale, f.rect.min());
    Vector2 b = f.origin + times(f.scale, f.rect.max());
    // A negative scale swaps the corners. An origin of 200, a scale of -1 and a local span of 0 to
    // 100 give corners at 200 and 100, reported as x 100 and width 100.
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

Vector2 RectTransform::screenPoint() const { return frameOf(gameObject()).origin; }

void RectTransform::setScreenPoint(Vector2 screen) {
    GameObject* g = gameObject();
    // The root canvas is fixed to the screen, so there is no position to set.
    if (!g || isRootCanvas(g)) return;
    Frame pf = frameOf(g->parent());
    if (pf.scale.x == 0 || pf.scale.y == 0) {
        Debug::LogWarning("RectTransform '" + name() + "' cannot be placed under a parent scaled to nothing");
        return;
    }
    // Undoes the origin step of frameOf: take off the parent's origin, divide by its scale, then
    // subtract the anchor point. That division is why a parent scale of zero is turned away above.
    Vector2 local{(screen.x - pf.origin.x) / pf.scale.x, (screen.y - pf.origin.y) / pf.scale.y};
    anchoredPosition = local - anchorReference(*this, pf.rect);
}

// Must run while the old parent is still in place, because screenPoint() is worked out from the
// current parents.
void RectTransform::notePlaceBeforeReparent() { notedScreenPoint_ = screenPoint(); }

// Keeps the pivot's screen point and nothing else: a box with spread anchors takes its new size
// from the new parent.
bool RectTransform::keepPlaceAfterReparent() {
    setScreenPoint(notedScreenPoint_);
    return true;
}

void RawImage::setNativeSize() { sizeToPicture(*this, picture); }
void Image::setNativeSize() { sizeToPicture(*this, picture); }

void Image::readFields(FieldReader& r) {
    r.read("sprite", sprite);
    r.read("color", color);
    r.read("fillAmount", fillAmount);
    Material::readField(r, "material", material);
}

// One locking group anywhere up the tree is enough, and a group further in cannot open it again. A
// disabled group is passed over, and a null object has nothing to lock it.
bool CanvasGroup::allowsInput(const GameObject* obj) {
    for (const GameObject* g = obj; g; g = g->parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->enabled() && (!cg->interactable || !cg->blocksRaycasts)) return false;
    return true;
}

// This group's own alpha counts even while it is disabled, whereas the others must be enabled. It
// is left out of the loop over its own object so that it is not multiplied in twice: 0.5 under a
// parent's 0.5 gives 0.25.
float CanvasGroup::effectiveAlpha() const {
    float a = alpha;
    const GameObject* own = gameObject();
    if (!own) return a;
    for (const CanvasGroup* cg : own->GetComponents<CanvasGroup>())
        if (cg != this && cg->enabled()) a *= cg->alpha;
    for (const GameObject* g = own->parent(); g; g = g->parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->enabled()) a *= cg->alpha;
    return a;
}

bool widgetUsable(const Component& widget, bool interactable) {
    return interactable && widget.isActiveAndEnabled() && CanvasGroup::allowsInput(widget.gameObject());
}

bool Button::click() {
    if (!isUsable()) return false;
    onClick.raise();
    return true;
}

bool PressArea::press() {
    if (pressed_ || !isUsable()) return false;
    // Set before the event, so a handler that asks isPressed() or calls release() finds the press
    // in place.
    pressed_ = true;
    onPointerDown.raise();
    return true;
}

// Does not ask whether the widget is usable: one locked while held still reports the finger
// lifting. Only onDisable drops a press without an event.
bool PressArea::release() {
    if (!pressed_) return false;
    pressed_ = false;
    onPointerUp.raise();
    return true;
}

// Searches the loaded toggles on each call instead of keeping a list, so a change to a toggle's
// group counts at once.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : FindObjectsOfType<Toggle>(true))
        if (t->group.get() == this) out.push_back(t);
    return out;
}

bool ToggleGroup::anyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

// The single path for changes after loading; readFields writes isOn_ directly and leaves the rest
// of the group alone.
void Toggle::set(bool v, bool notify) {
    if (v == isOn_) return;
    ToggleGroup* g = group.get();
    if (g) {
        std::vector<Toggle*> others = g->toggles();
        std::erase(others, this);
        // With A on and B off, switching A off finds no other toggle on and is refused without an
        // event.
        if (!v && !g->allowSwitchOff && std::none_of(others.begin(), others.end(), [](Toggle* t) { return t->isOn_; }))
            return;  // the group keeps one on
        if (v)
            for (Toggle* other : others)
                if (other->isOn_) {
                    // The others go off while this toggle's own isOn_ is still false, so their
                    // handlers can see a moment with none of the group on.
                    other->isOn_ = false;
                    if (notify) other->onValueChanged.raise(false);
                }
    }
    isOn_ = v;
    if (notify) onValueChanged.raise(v);
}

// Answers whether the tap was taken, not whether the state changed: it is still true when the
// group refuses to switch its last toggle off.
bool Toggle::click() {
    if (!isUsable()) return false;
    set(!isOn_, true);
    return true;
}

bool Toggle::listened() const {
    if (!onValueChanged.empty()) return true;
    ToggleGroup* g = group.get();
    if (!g) return false;
    for (Toggle* other : g->toggles())
        if (other != this && !other->onValueChanged.empty()) return true;
    return false;
}

bool Slider::slideTo(float v) {
    if (!isUsable()) return false;
    setValue(v);
    return true;
}

void ScrollView::readFields(FieldReader& r) {
    r.read("content", content);
    r.read("viewport", viewport);
    r.read("horizontal", horizontal);
    r.read("vertical", vertical);
    r.read("inertia", inertia);
    r.read("decelerationRate", decelerationRate);
    // update() raises this to the power of the frame time. Above 1 the glide would speed up, and a
    // negative base with a fractional power gives NaN.
    if (decelerationRate < 0 || decelerationRate > 1) r.fail("decelerationRate", "must be from 0 to 1");
}

namespace {
bool viewBox(const ScrollView& view, Rect& out) {
    if (RectTransform* v = view.viewport.get()) { out = v->screenRect(); return true; }
    if (RectTransform* own = view.GetComponent<RectTransform>()) { out = own->screenRect(); return true; }
    return false;
}
}  // namespace

// Measures how far the view's lower-left corner sits into the content. Content 300 wide starting
// at -50 under a view 100 wide starting at 0 has 200 to travel and answers 50 / 200 = 0.25. An
// axis where the content fits answers 0.
Vector2 ScrollView::normalizedPosition() const {
    RectTransform* c = content.get();
    Rect v;
    if (!c || !viewBox(*this, v)) return {};
    Rect r = c->screenRect();
    float rx = r.width - v.width, ry = r.height - v.height;
    return {rx > 0 ? (v.x - r.x) / rx : 0, ry > 0 ? (v.y - r.y) / ry : 0};
}

Vector2 ScrollView::move(Vector2 delta, bool anyAxis) {
    RectTransform* c = content.get();
    Rect v;
    if (!c || !viewBox(*this, v)) return {};
    Rect r = c->screenRect();
    // How far the view sits into the content, held to the content's edges.
    auto axis = [](bool open, float d, float offset, float range) {
        if (!open || range <= 0) return 0.0f;
        // Moving the content right lowers the offset, hence the minus. With an offset of 50 and a
        // range of 200, a delta of 80 is cut to 50 and one of -30 passes whole. Content already
        // outside its range is pulled back even by a delta of 0.
        return offset - Mathf::Clamp(offset - d, 0.0f, range);
    };
    Vector2 moved{axis(anyAxis || horizontal, delta.x, v.x - r.x, r.width - v.width),
                  axis(anyAxis || vertical, delta.y, v.y - r.y, r.height - v.height)};
    if (moved.x == 0 && moved.y == 0) return moved;
    c->setScreenPoint(c->screenPoint() + moved);
    onValueChanged.raise(normalizedPosition());
    return moved;
}

void ScrollView::setNormalizedPosition(Vector2 position) {
    RectTransform* c = content.get();
    Rect v;
    if (!c || !viewBox(*this, v)) return;
    Rect r = c->screenRect();
    float rx = std::max(0.0f, r.width - v.width), ry = std::max(0.0f, r.height - v.height);
    Vector2 now = normalizedPosition();
    // A higher position means the content goes the other way. From 0.25 to 0.75 over a range of
    // 200 the delta is -100, which takes the offset from 50 to 150.
    Vector2 delta{(now.x - Mathf::Clamp01(position.x)) * rx, (now.y - Mathf::Clamp01(position.y)) * ry};
    move(delta, true);  // code may place the content on any axis
}

bool ScrollView::beginDrag() {
    if (!isUsable()) return false;
    Rect v;
    if (!content.get() || !viewBox(*this, v)) {
        Debug::LogWarning("ScrollView '" + name() + "' has no content or viewport to drag");
        return false;
    }
    // A repeated call leaves the running drag and its measured speed alone and raises no second
    // event.
    if (dragging_) return true;
    dragging_ = true;
    velocity_ = {};
    dragged_ = {};
    onBeginDrag.raise();
    return true;
}

bool ScrollView::dragBy(Vector2 delta) {
    if (!dragging_ || !isUsable()) return false;
    // Sums what the content really moved, so pushing against an edge builds up no speed. The event
    // below still reports the finger's full move.
    dragged_ = dragged_ + move(delta, false);
    onDrag.raise(delta);
    return true;
}

// Works even if the view became unusable during the drag, so the drag can still be closed. The
// glide starts from the speed that the last update() measured.
bool ScrollView::endDrag() {
    if (!dragging_) return false;
    dragging_ = false;
    if (!inertia) velocity_ = {};
    onEndDrag.raise();
    return true;
}

// Ends a drag without raising onEndDrag.
void ScrollView::onDisable() {
    dragging_ = false;
    velocity_ = {};
    dragged_ = {};
}

void ScrollView::update() {
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    if (dragging_) {
        // Moving 30 pixels in 0.1 seconds gives 300 per second. A frame without movement gives
        // zero, so a finger held still before lifting leaves no glide.
        velocity_ = dragged_ / dt;
        dragged_ = {};
        return;
    }
    if (!inertia || (velocity_.x == 0 && velocity_.y == 0)) return;
    // The rate is per second, so the slowing does not depend on the frame rate: two half-second
    // frames multiply to the same share as one of a full second.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    Vector2 want = velocity_ * dt;
    // A closed axis answers 0, so the checks below drop its speed as they do at an edge. Their
    // small tolerance absorbs float rounding.
    Vector2 got = move(want, false);
    // Gliding into an edge stops that axis.
    if (std::fabs(got.x - want.x) > 1e-3f) velocity_.x = 0;
    if (std::fabs(got.y - want.y) > 1e-3f) velocity_.y = 0;
    // The decay alone would only creep towards zero; under one pixel per second the glide ends.
    if (velocity_.magnitude() < 1) velocity_ = {};
}

void InputField::readFields(FieldReader& r) {
    r.read("interactable", interactable);
    r.read("characterLimit", characterLimit);
    if (characterLimit < 0) r.fail("characterLimit", "must be 0 (no limit) or more");
    r.read("textComponent", textComponent);
    r.read("text", text_);
    // The limit has to be read before this trim. No event is raised for loaded text.
    text_ = firstCharacters(text_, characterLimit);
}

// store() writes the label only when the text changes, so the loaded text needs this first copy.
void InputField::awake() {
    if (Text* t = textComponent.get()) t->text = text_;
}

// Compares after trimming: with a limit of 3 and "abc" stored, "abcd" is no change and raises
// nothing.
bool InputField::store(const std::string& value) {
    std::string v = firstCharacters(value, characterLimit);
    if (v == text_) return false;
    text_ = std::move(v);
    if (Text* t = textComponent.get()) t->text = text_;
    return true;
}

void InputField::setText(const std::string& value) {
    if (!store(value)) return;
    std::string now = text_;  // a handler may change the field again
    onValueChanged.raise(now);
}

void InputField::setTextWithoutNotify(const std::string& value) { store(value); }

bool InputField::type(const std::string& typed) {
    if (!isUsable()) return false;
    setText(typed);
    return true;
}

bool InputField::submit() {
    if (!isUsable()) return false;
    std::string now = text_;
    onEndEdit.raise(now);
    return true;
}

void Typewriter::type(const std::string& full, float charsPerSecond) {
    // Tells an update() still in its loop that the text it was printing has been replaced.
    ++run_;
    full_ = full;
    shown_ = 0;
    characters_ = 0;
    elapsed_ = 0;
    rate_ = charsPerSecond;
    printing_ = true;
    Text* t = GetComponent<Text>();
    if (!t) Debug::LogWarning("Typewriter on '" + name() + "' has no Text to write into");
    else t->text.clear();
    // Here onDone is raised before type() returns, so a handler must be attached beforehand.
    if (rate_ <= 0 || full_.empty()) finish();
}

void Typewriter::skip() {
    if (printing_) finish();
}

// The state is settled before onDone, so a handler may start the next text from there. Characters
// shown this way raise no onCharacter.
void Typewriter::finish() {
    shown_ = full_.size();
    printing_ = false;
    if (Text* t = GetComponent<Text>()) t->text = full_;
    onDone.raise();
}

void Typewriter::update() {
    if (!printing_) return;
    elapsed_ += Time::deltaTime();
    const unsigned run = run_;
    // Counts from the start of the text rather than per frame, so fractions carry over: at 10 per
    // second, 0.25 seconds give 2 characters and 0.5 give 5. A long frame prints several, each
    // with its own event.
    auto due = static_cast<size_t>(std::floor(elapsed_ * rate_));
    while (characters_ < due && shown_ < full_.size()) {
        size_t next = nextCharacter(full_, shown_);
        std::string character = full_.substr(shown_, next - shown_);
        shown_ = next;
        ++characters_;
        if (Text* t = GetComponent<Text>()) t->text = full_.substr(0, shown_);
        onCharacter.raise(character);
        if (run != run_ || !printing_) return;  // a handler skipped or started a new text
    }
    if (shown_ >= full_.size()) finish();
}

// The nearest Button settles the matter even when it refuses the tap; the search does not go on to
// one higher up. A Toggle is looked for on the direct parent alone.
bool forwardClick(GameObject* obj) {
    if (!obj) return false;
    for (GameObject* g = obj; g; g = g->parent())
        if (Button* b = g->GetComponent<Button>()) return b->click();
    if (GameObject* p = obj->parent())
        if (Toggle* t = p->GetComponent<Toggle>()) return t->click();
    return false;
}

}  // namespace engine

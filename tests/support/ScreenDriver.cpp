/*
 * Turns child paths into calls on the engine's widgets and reports a wrong path as a test failure.
 * A driver starts from a root object, given directly or looked up in the loaded scenes, and each
 * action resolves its path again through object(), so no widget pointer is kept between calls.
 * Failures are non-fatal: the call still returns false, null or an empty string, and the test runs
 * on. A widget that is present but refuses the action gives false without a failure.
 */
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>

#include "platform/UI.h"
#include "platform/World.h"

namespace testsupport {
using namespace engine;

// The name is copied so that a failure can still name the screen once root_ has gone null.
ScreenDriver::ScreenDriver(GameObject* root) : root_(root), rootPath_(root ? root->name : std::string()) {}

ScreenDriver ScreenDriver::find(const std::string& path) {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    auto& w = World::get();
    for (auto* list : {&w.active.roots, &w.survivors.roots})
        for (auto& r : *list) {
            // For "Menu/Panel/Ok" the root must be named "Menu" and Find gets "Panel/Ok". A root
            // that matches but lacks the rest does not end the search, so a later root of the same
            // name can still supply it.
            if (r->name != first || r->isDestroyed()) continue;
            if (slash == std::string::npos) return ScreenDriver(r.get());
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) {
                ScreenDriver d(t->gameObject());
                // The constructor stored only the object's own name; the full path makes later
                // failures clearer.
                d.rootPath_ = path;
                return d;
            }
        }
    ADD_FAILURE() << "no object at '" << path << "' in the loaded scenes";
    return ScreenDriver(nullptr);
}

GameObject* ScreenDriver::object(const std::string& path) const {
    GameObject* root = root_.get();
    if (!root) {
        ADD_FAILURE() << "the screen '" << rootPath_ << "' is gone; cannot reach '" << path << "'";
        return nullptr;
    }
    if (path.empty()) return root;
    Transform* t = root->transform().Find(path);
    if (!t) ADD_FAILURE() << "no object at '" << path << "' under '" << rootPath_ << "'";
    return t ? t->gameObject() : nullptr;
}

namespace {
template <typename T>
T* widgetAt(const ScreenDriver& d, const std::string& path, const char* kind) {
    GameObject* g = d.object(path);
    if (!g) return nullptr;
    T* w = g->GetComponent<T>();
    if (!w) ADD_FAILURE() << "no " << kind << " at '" << path << "'";
    return w;
}

// A player's tap on a usable control that nothing listens to does nothing; a journey must
// not pass over it unseen.
template <typename W>
void expectListened(const W& widget, const char* kind, const std::string& rootPath, const std::string& path) {
    // An unusable widget is exempt, so a test can tap a locked control and simply get false.
    if (widget.isUsable() && !widget.listened())
        ADD_FAILURE() << "nothing listens to the " << kind << " tapped at '" << path << "' under '" << rootPath
                      << "'";
}
}  // namespace

bool ScreenDriver::tap(const std::string& path) {
    GameObject* g = object(path);
    if (!g) return false;
    if (Button* b = g->GetComponent<Button>()) {
        expectListened(*b, "Button", rootPath_, path);
        return b->click();
    }
    if (Toggle* t = g->GetComponent<Toggle>()) {
        expectListened(*t, "Toggle", rootPath_, path);
        return t->click();
    }
    ADD_FAILURE() << "no Button or Toggle at '" << path << "'";
    return false;
}

bool ScreenDriver::toggle(const std::string& path, bool on) {
    Toggle* t = widgetAt<Toggle>(*this, path, "Toggle");
    if (!t || !t->isUsable()) return false;
    // A click only flips the state, so it is skipped when the toggle already matches; the state is
    // then read again, which gives false if the click did not take.
    if (t->isOn() != on) {
        expectListened(*t, "Toggle", rootPath_, path);
        t->click();
    }
    return t->isOn() == on;
}

bool ScreenDriver::press(const std::string& path) {
    PressArea* a = widgetAt<PressArea>(*this, path, "PressArea");
    return a && a->press();
}

bool ScreenDriver::release(const std::string& path) {
    PressArea* a = widgetAt<PressArea>(*this, path, "PressArea");
    return a && a->release();
}

bool ScreenDriver::slide(const std::string& path, float value) {
    Slider* s = widgetAt<Slider>(*this, path, "Slider");
    return s && s->slideTo(value);
}

bool ScreenDriver::type(const std::string& path, const std::string& text) {
    InputField* f = widgetAt<InputField>(*this, path, "InputField");
    // Short-circuiting means submit runs only after the text was accepted.
    return f && f->type(text) && f->submit();
}

bool ScreenDriver::drag(const std::string& path, Vector2 delta) {
    ScrollView* v = widgetAt<ScrollView>(*this, path, "ScrollView");
    if (!v || !v->beginDrag()) return false;
    v->dragBy(delta);
    v->endDrag();
    return true;
}

std::string ScreenDriver::text(const std::string& path) const {
    GameObject* g = object(path);
    if (!g) return {};
    if (Text* t = g->GetComponent<Text>()) return t->text;
    if (InputField* f = g->GetComponent<InputField>()) return f->text();
    if (TextMesh* t = g->GetComponent<TextMesh>()) return t->text;
    ADD_FAILURE() << "no Text at '" << path << "'";
    return {};
}

bool ScreenDriver::shown(const std::string& path) const {
    // A missing object is a failure as well as false; an inactive one is just false.
    GameObject* g = object(path);
    return g && g->activeInHierarchy();
}

}  // namespace testsupport

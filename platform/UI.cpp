#include "platform/UI.h"

#include <algorithm>

#include "platform/Render.h"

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
VANTORIA_REGISTER_COMPONENT(ToggleGroup);
VANTORIA_REGISTER_COMPONENT(Toggle);
VANTORIA_REGISTER_COMPONENT(Slider);

void Image::readFields(FieldReader& r) {
    r.read("sprite", sprite);
    r.read("color", color);
    r.read("fillAmount", fillAmount);
    Material::readField(r, "material", material);
}

bool CanvasGroup::allowsInput(const GameObject* obj) {
    for (const GameObject* g = obj; g; g = g->parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->enabled() && (!cg->interactable || !cg->blocksRaycasts)) return false;
    return true;
}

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

void Toggle::set(bool v, bool notify) {
    if (v == isOn_) return;
    ToggleGroup* g = group.get();
    if (g) {
        std::vector<Toggle*> others = g->toggles();
        std::erase(others, this);
        if (!v && !g->allowSwitchOff && std::none_of(others.begin(), others.end(), [](Toggle* t) { return t->isOn_; }))
            return;  // the group keeps one on
        if (v)
            for (Toggle* other : others)
                if (other->isOn_) {
                    other->isOn_ = false;
                    if (notify) other->onValueChanged.raise(false);
                }
    }
    isOn_ = v;
    if (notify) onValueChanged.raise(v);
}

bool Toggle::click() {
    if (!isUsable()) return false;
    set(!isOn_, true);
    return true;
}

bool Slider::slideTo(float v) {
    if (!isUsable()) return false;
    setValue(v);
    return true;
}

bool forwardClick(GameObject* obj) {
    if (!obj) return false;
    for (GameObject* g = obj; g; g = g->parent())
        if (Button* b = g->GetComponent<Button>()) return b->click();
    if (GameObject* p = obj->parent())
        if (Toggle* t = p->GetComponent<Toggle>()) return t->click();
    return false;
}

}  // namespace engine

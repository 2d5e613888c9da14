/*
 * Implements small menu widgets: a checkbox, a number stepper, a slider that tints its fill, a
 * toggle that swaps two objects, an invisible graphic and a self-hiding object. Those that take
 * input add their listeners in awake and remove them in onDestroy, so a surviving button or slider
 * never calls a dead widget. The checkbox and the stepper keep their own value, redraw from it and
 * then raise eventListener.
 */
#include "menus/MenuWidgets.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"

VANTORIA_REGISTER_COMPONENT(Checkbox);
VANTORIA_REGISTER_COMPONENT(Numerator);
VANTORIA_REGISTER_COMPONENT(SliderColor);
VANTORIA_REGISTER_COMPONENT(ToggleSelection);
VANTORIA_REGISTER_COMPONENT(Clickable);
VANTORIA_REGISTER_COMPONENT(text);

namespace {
// Interface objects are placed by their anchor; others get a local position with z set to 0.
void place(engine::GameObject& g, engine::Vector2 at) {
    if (auto* rt = g.GetComponent<engine::RectTransform>()) rt->anchoredPosition = at;
    else g.transform().setLocalPosition({at.x, at.y, 0});
}
}  // namespace

void Checkbox::readFields(engine::FieldReader& r) {
    r.read("knob", knob);
    r.read("checkedPart", checkedPart);
    r.read("toggleLabel", toggleLabel);
    r.read("isChecked", _isChecked);
}

void Checkbox::awake() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.add(this, &Checkbox::tap);
    // Draws the state read from the scene without raising the event, since nothing has changed
    // yet.
    updateLook();
}

void Checkbox::onDestroy() {
    if (auto* b = GetComponent<engine::Button>()) b->onClick.removeAll(this);
}

void Checkbox::setIsChecked(bool checked) {
    // An unchanged value raises no event, so a listener may write the same value back without a
    // loop.
    if (checked == _isChecked) return;
    _isChecked = checked;
    updateLook();
    eventListener.raise(checked);
}

void Checkbox::updateLook() {
    engine::GameObject* k = knob.get();
    // The knob is required: without it the checked part and the label are not updated either.
    if (!k) return;
    place(*k, _isChecked ? kKnobOn : kKnobOff);
    if (engine::GameObject* on = checkedPart.get()) on->SetActive(_isChecked);
    if (engine::Text* l = toggleLabel.get()) l->text = _isChecked ? "ON" : "OFF";
}

void Numerator::readFields(engine::FieldReader& r) {
    r.read("value", value);
    r.read("minValue", minValue);
    r.read("maxValue", maxValue);
    r.read("step", step);
    r.read("unitLabel", unitLabel);
    r.read("label", label);
    r.read("buttonPlus", buttonPlus);
    r.read("buttonMinus", buttonMinus);
}

void Numerator::awake() {
    if (engine::Button* b = buttonPlus.get()) b->onClick.add(this, &Numerator::Increase);
    if (engine::Button* b = buttonMinus.get()) b->onClick.add(this, &Numerator::Decrease);
}

// Raises the event with the starting value too, so listeners added by then learn it.
void Numerator::start() { refresh(); }

void Numerator::onDestroy() {
    if (engine::Button* b = buttonPlus.get()) b->onClick.removeAll(this);
    if (engine::Button* b = buttonMinus.get()) b->onClick.removeAll(this);
}

void Numerator::Increase() {
    // The last step is cut short at the limit: 9 with step 2 and maximum 10 becomes 10.
    value = std::min(value + step, maxValue);
    refresh();
}

void Numerator::Decrease() {
    value = std::max(value - step, minValue);
    refresh();
}

std::string Numerator::labelText() const {
    char digits[32];
    // Seven significant digits hide float noise: 0.1f prints as 0.1 and 2.0f as 2.
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(value));
    std::string out = digits;
    if (!unitLabel.empty()) out += "\n" + unitLabel;
    return out;
}

// Turns off the button that has reached its limit, then raises the event, even if the value stayed
// the same.
void Numerator::refresh() {
    if (engine::Text* l = label.get()) l->text = labelText();
    if (engine::Button* b = buttonPlus.get()) b->interactable = value < maxValue;
    if (engine::Button* b = buttonMinus.get()) b->interactable = value > minValue;
    eventListener.raise(value);
}

void SliderColor::readFields(engine::FieldReader& r) {
    r.read("FillImage", FillImage);
    r.read("MaxValueColor", MaxValueColor);
    r.read("MinValueColor", MinValueColor);
}

void SliderColor::awake() {
    slider.reset(GetComponent<engine::Slider>());
    if (engine::Slider* s = slider.get()) s->onValueChanged.add(this, &SliderColor::UpdateSliderBar);
    else engine::Debug::LogWarning("SliderColor on '" + name() + "' has no slider on its object");
}

void SliderColor::onDestroy() {
    if (engine::Slider* s = slider.get()) s->onValueChanged.removeAll(this);
}

void SliderColor::UpdateSliderBar(float val) {
    engine::Slider* s = slider.get();
    if (!s) return;
    s->setValue(val);
    // The share is measured from zero, not from the slider's minimum: 25 of 100 gives a colour a
    // quarter of the way to MaxValueColor. A maximum of 0 gives MinValueColor instead of a
    // division by zero.
    const float share = s->maxValue != 0 ? std::clamp(val / s->maxValue, 0.0f, 1.0f) : 0.0f;
    if (engine::Image* fill = FillImage.get()) fill->color = engine::Color::Lerp(MinValueColor, MaxValueColor, share);
}

void ToggleSelection::readFields(engine::FieldReader& r) {
    r.read("selection", selection);
    r.read("defaultIcon", defaultIcon);
}

void ToggleSelection::awake() {
    if (auto* t = GetComponent<engine::Toggle>()) {
        t->onValueChanged.add(this, &ToggleSelection::select);
        // Applies the present state once, since the listener only hears later changes.
        select(t->isOn());
    }
}

void ToggleSelection::onDestroy() {
    if (auto* t = GetComponent<engine::Toggle>()) t->onValueChanged.removeAll(this);
}

void ToggleSelection::select(bool isOn) {
    if (engine::GameObject* s = selection.get()) s->SetActive(isOn);
    if (engine::GameObject* d = defaultIcon.get()) d->SetActive(!isOn);
}

// Alpha 0 makes the graphic invisible whatever colour it had before.
void Clickable::awake() { color = {1, 1, 1, 0}; }

void text::onEnable() {
    // Each enabling schedules the hiding anew, so the object can be shown again by activating it.
    invoke("hide", kShownSeconds, [this] { gameObject()->SetActive(false); });
}

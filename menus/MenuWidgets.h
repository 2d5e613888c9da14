#pragma once
#include <string>

#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UI.h"

// Small widgets of the menu screens. Each reacts to the control on its own object (a button,
// a slider, a toggle), which the screen lays out; the owning screen listens to eventListener.

// An on/off switch: a knob that slides to the on or off side, a part shown while on and an
// ON/OFF label; a tap on the widget flips it.
class Checkbox final : public engine::Component {
public:
    static constexpr engine::Vector2 kKnobOn{44, -2};
    static constexpr engine::Vector2 kKnobOff{-44, -2};

    engine::Handle<engine::GameObject> knob;
    engine::Handle<engine::GameObject> checkedPart;
    engine::Handle<engine::Text> toggleLabel;
    engine::Event<bool> eventListener;

    bool isChecked() const { return _isChecked; }
    // A new state is kept, shown and reported; the present one again does nothing.
    void setIsChecked(bool checked);
    void tap() { setIsChecked(!_isChecked); }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    void updateLook();
    bool _isChecked = false;
};

// A plus/minus stepper over a number label, held between minValue and maxValue.
class Numerator final : public engine::Component {
public:
    float value = 0;
    float minValue = 0;
    float maxValue = 10;
    float step = 1;
    std::string unitLabel;
    engine::Handle<engine::Text> label;
    engine::Handle<engine::Button> buttonPlus;
    engine::Handle<engine::Button> buttonMinus;
    // Told the value at every refresh, changed or not.
    engine::Event<float> eventListener;

    void Increase();
    void Decrease();
    void refresh();
    // The label's text for a value: at most 7 significant digits, then the unit on a new line.
    std::string labelText() const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;
};

// A slider whose fill goes from MinValueColor at the bottom of its range to MaxValueColor at the top.
class SliderColor final : public engine::Component {
public:
    engine::Handle<engine::Image> FillImage;
    engine::Color MaxValueColor{0, 1, 0, 1};
    engine::Color MinValueColor{1, 0, 0, 1};
    engine::Handle<engine::Slider> slider;

    void UpdateSliderBar(float val);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;
};

// Shows a selection mark instead of the default icon while the toggle on its object is on.
class ToggleSelection final : public engine::Component {
public:
    engine::Handle<engine::GameObject> selection;
    engine::Handle<engine::GameObject> defaultIcon;

    void select(bool isOn);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;
};

// An invisible tap area: a picture that draws nothing but still catches taps over its rect.
class Clickable final : public engine::Image {
public:
    void awake() override;
};

// A note that hides itself half a second after it is shown.
class text final : public engine::Component {
public:
    static constexpr float kShownSeconds = 0.5f;
    void onEnable() override;
};

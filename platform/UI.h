#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {

class Material;

// Headless UI widgets: they hold the state a front end would draw and raise the events
// a player's touch would. Tests press buttons through them.

class RectTransform : public Component {
public:
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    // Where the box hangs in its parent, 0 to 1 across and up.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    void readFields(FieldReader& r) override {
        r.read("anchoredPosition", anchoredPosition);
        r.read("sizeDelta", sizeDelta);
        r.read("anchorMin", anchorMin);
        r.read("anchorMax", anchorMax);
    }
};

// The size an object asks of the layout group it sits in; a negative size asks nothing.
class LayoutElement : public Component {
public:
    float preferredWidth = -1;
    float preferredHeight = -1;
    void readFields(FieldReader& r) override {
        r.read("preferredWidth", preferredWidth);
        r.read("preferredHeight", preferredHeight);
    }
};

class Canvas : public Component {
public:
    int sortingOrder = 0;
    void readFields(FieldReader& r) override { r.read("sortingOrder", sortingOrder); }
};

// Fades and locks a whole branch of the UI: a group that is not interactable, or that does
// not block raycasts, keeps taps from every widget below it.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Whether every enabled group on the object and above it lets taps through.
    static bool allowsInput(const GameObject* obj);
    // This group's alpha times that of every enabled group above it.
    float effectiveAlpha() const;
    void readFields(FieldReader& r) override {
        r.read("alpha", alpha);
        r.read("interactable", interactable);
        r.read("blocksRaycasts", blocksRaycasts);
    }
};

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 24;
    void readFields(FieldReader& r) override {
        r.read("text", text);
        r.read("color", color);
        r.read("fontSize", fontSize);
    }
};

class Image : public Component {
public:
    ResourcePath sprite;
    Color color = Color::white();
    float fillAmount = 1;
    // A custom material for effects a plain tint cannot do; none for the default look.
    std::shared_ptr<Material> material;
    void readFields(FieldReader& r) override;
};

// The drop shadow drawn under a text or image of the same object.
class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    void readFields(FieldReader& r) override {
        r.read("effectColor", effectColor);
        r.read("effectDistance", effectDistance);
    }
};

// A text drawn in the 3D scene rather than on the screen (a gauge on a bike model).
class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::white();
    float characterSize = 1;
    void readFields(FieldReader& r) override {
        r.read("text", text);
        r.read("color", color);
        r.read("characterSize", characterSize);
    }
};

class RawImage : public Component {
public:
    ResourcePath texture;
    Color color = Color::white();
    void readFields(FieldReader& r) override {
        r.read("texture", texture);
        r.read("color", color);
    }
};

class SpriteRenderer : public Component {
public:
    ResourcePath sprite;
    Color color = Color::white();
    void readFields(FieldReader& r) override {
        r.read("sprite", sprite);
        r.read("color", color);
    }
};

// Whether a widget can take a finger: interactable itself, active and enabled, and not
// locked by a canvas group above it.
bool widgetUsable(const Component& widget, bool interactable);

class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
    bool isUsable() const { return widgetUsable(*this, interactable); }
    // A tap: ignored when the button cannot be used, as on a device.
    bool click();
    void readFields(FieldReader& r) override { r.read("interactable", interactable); }
};

class Toggle;

// Keeps at most one of its toggles on; with allowSwitchOff false, the one that is on stays on
// when tapped. Its toggles are those whose "group" refers to it.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    // Loaded toggles of the group, inactive ones included, in creation order.
    std::vector<Toggle*> toggles() const;
    bool anyTogglesOn() const;
    void readFields(FieldReader& r) override { r.read("allowSwitchOff", allowSwitchOff); }
};

class Toggle : public Component {
public:
    bool interactable = true;
    Handle<ToggleGroup> group;
    Event<bool> onValueChanged;
    bool isUsable() const { return widgetUsable(*this, interactable); }
    bool isOn() const { return isOn_; }
    // Turning one toggle of a group on turns the others off first, each raising its event.
    void setIsOn(bool v) { set(v, true); }
    void setIsOnWithoutNotify(bool v) { set(v, false); }
    // A tap: flips the toggle when it can be used; false when it cannot.
    bool click();
    void readFields(FieldReader& r) override {
        r.read("interactable", interactable);
        r.read("isOn", isOn_);
        r.read("group", group);
    }

private:
    void set(bool v, bool notify);
    bool isOn_ = false;
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;
    Event<float> onValueChanged;
    bool isUsable() const { return widgetUsable(*this, interactable); }
    float value() const { return value_; }
    void setValue(float v) {
        v = Mathf::Clamp(v, minValue, maxValue);
        if (v == value_) return;
        value_ = v;
        onValueChanged.raise(v);
    }
    void setValueWithoutNotify(float v) { value_ = Mathf::Clamp(v, minValue, maxValue); }
    // The player drags the handle to a value; false when the slider cannot be used.
    bool slideTo(float v);
    void readFields(FieldReader& r) override {
        r.read("minValue", minValue);
        r.read("maxValue", maxValue);
        r.read("interactable", interactable);
        r.read("value", value_);
    }

private:
    float value_ = 0;
};

// Passes a tap on a decoration (an icon, a label) to the widget it belongs to: the nearest
// Button on the object or above it, else a Toggle on its parent. False when nothing there
// can take the tap.
bool forwardClick(GameObject* obj);

}  // namespace engine

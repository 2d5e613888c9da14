#pragma once
#include <memory>
#include <string>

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

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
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

class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
    // A tap: ignored when the button cannot be used, as on a device.
    bool click() {
        if (!interactable || !isActiveAndEnabled()) return false;
        onClick.raise();
        return true;
    }
    void readFields(FieldReader& r) override { r.read("interactable", interactable); }
};

class Toggle : public Component {
public:
    bool interactable = true;
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void setIsOn(bool v) {
        if (v == isOn_) return;
        isOn_ = v;
        onValueChanged.raise(v);
    }
    void setIsOnWithoutNotify(bool v) { isOn_ = v; }
    void readFields(FieldReader& r) override {
        r.read("interactable", interactable);
        r.read("isOn", isOn_);
    }

private:
    bool isOn_ = false;
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;
    Event<float> onValueChanged;
    float value() const { return value_; }
    void setValue(float v) {
        v = Mathf::Clamp(v, minValue, maxValue);
        if (v == value_) return;
        value_ = v;
        onValueChanged.raise(v);
    }
    void setValueWithoutNotify(float v) { value_ = Mathf::Clamp(v, minValue, maxValue); }
    void readFields(FieldReader& r) override {
        r.read("minValue", minValue);
        r.read("maxValue", maxValue);
        r.read("interactable", interactable);
        r.read("value", value_);
    }

private:
    float value_ = 0;
};

}  // namespace engine

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/Scene.h"

namespace engine {

class Material;

// Headless UI widgets: they hold the state a front end would draw and raise the events
// a player's touch would. Tests press buttons through them.

// A box laid out in its parent's box. The root Canvas's box is the screen (SystemInfo's
// screen size, in pixels from the lower-left corner); objects without a rect in between pass
// their parent's box through.
class RectTransform : public Component {
public:
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    // Where the box hangs in its parent, 0 to 1 across and up.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    // The point of the box that anchoredPosition places, 0 to 1 across and up.
    Vector2 pivot{0.5f, 0.5f};

    // The box in its own space, around the pivot.
    Rect rect() const;
    Rect screenRect() const;
    // Where the pivot is on the screen.
    Vector2 screenPoint() const;
    // Moves the box so that its pivot lands on a screen point.
    void setScreenPoint(Vector2 screen);

    void readFields(FieldReader& r) override {
        r.read("anchoredPosition", anchoredPosition);
        r.read("sizeDelta", sizeDelta);
        r.read("anchorMin", anchorMin);
        r.read("anchorMax", anchorMax);
        r.read("pivot", pivot);
    }

protected:
    void notePlaceBeforeReparent() override;
    bool keepPlaceAfterReparent() override;

private:
    Vector2 notedScreenPoint_;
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
    // A picture made at run time (a download) drawn instead of the sprite.
    std::shared_ptr<const Picture> picture;
    // Sizes the object's rect to the picture's pixels.
    void setNativeSize();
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
    // A picture made at run time (a download); none draws the texture.
    std::shared_ptr<const Picture> picture;
    // Sizes the object's rect to the picture's pixels.
    void setNativeSize();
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
    // Whether a tap reaches anything: a handler on its click event.
    bool listened() const { return !onClick.empty(); }
    void readFields(FieldReader& r) override { r.read("interactable", interactable); }
};

// A widget that reports a finger going down on it and lifting again, for controls that act on
// the press itself rather than on a tap. A press is ignored when the widget cannot be used; a
// release only follows a press, and a widget switched off forgets the finger that was on it.
class PressArea : public Component {
public:
    bool interactable = true;
    Event<> onPointerDown;
    Event<> onPointerUp;
    bool isUsable() const { return widgetUsable(*this, interactable); }
    bool isPressed() const { return pressed_; }
    // The finger goes down; false when the widget cannot be used or is already held.
    bool press();
    // The finger lifts; false when it was not down on this widget.
    bool release();
    void onDisable() override { pressed_ = false; }
    void readFields(FieldReader& r) override { r.read("interactable", interactable); }

private:
    bool pressed_ = false;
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
    // Whether a tap reaches anything: a handler on its value-changed event, or on that of
    // another toggle of its group, which the tap may switch off.
    bool listened() const;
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

// A box whose content the player drags. The content moves inside the viewport (the scroll
// view's own rect when none is set) and is held to its edges; normalizedPosition runs from 0
// at the left and bottom to 1 at the right and top, on axes where the content is larger.
// After a drag, inertia carries the content on at the last speed, slowing in real time.
class ScrollView : public Component {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    // The share of the speed left after one second of gliding.
    float decelerationRate = 0.135f;

    Event<> onBeginDrag;
    Event<Vector2> onDrag;  // the finger's move, in screen pixels
    Event<> onEndDrag;
    Event<Vector2> onValueChanged;  // the new normalizedPosition

    bool isUsable() const { return widgetUsable(*this, true); }
    Vector2 normalizedPosition() const;
    void setNormalizedPosition(Vector2 position);
    // Screen pixels per second the content moves; measured each frame of a drag.
    Vector2 velocity() const { return velocity_; }
    void setVelocity(Vector2 v) { velocity_ = v; }
    bool isDragging() const { return dragging_; }

    // A finger: false when the view cannot be used (or has no content) or is not being dragged.
    bool beginDrag();
    bool dragBy(Vector2 delta);
    bool endDrag();

    void update() override;
    void onDisable() override;
    void readFields(FieldReader& r) override;

private:
    // Moves the content by screen pixels on the open axes (any axis for code), held to the
    // edges; answers what it did move.
    Vector2 move(Vector2 delta, bool anyAxis);
    bool dragging_ = false;
    Vector2 velocity_;
    Vector2 dragged_;  // moved since the last frame of the drag
};

// A text box the player types into. Headless, type() stands for the keyboard and submit()
// for closing it. The character limit counts characters, not bytes, and is applied before any
// event sees the text.
class InputField : public Component {
public:
    bool interactable = true;
    int characterLimit = 0;  // 0: no limit
    Handle<Text> textComponent;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    bool isUsable() const { return widgetUsable(*this, interactable); }
    const std::string& text() const { return text_; }
    void setText(const std::string& value);
    void setTextWithoutNotify(const std::string& value);
    // The player clears the field and enters the text; false when the field cannot be used.
    bool type(const std::string& typed);
    // The player is done: raises onEndEdit with the text; false when the field cannot be used.
    bool submit();

    void awake() override;
    void readFields(FieldReader& r) override;

private:
    bool store(const std::string& value);
    std::string text_;
};

// Writes a text into the object's Text a character at a time, on scaled time.
class Typewriter : public Component {
public:
    Event<const std::string&> onCharacter;  // each character as it appears
    Event<> onDone;

    static constexpr float kDefaultCharsPerSecond = 30;
    // Starts over with a new text; a rate of 0 or less shows it all at once.
    void type(const std::string& full, float charsPerSecond = kDefaultCharsPerSecond);
    bool isPrinting() const { return printing_; }
    // Shows the rest at once and finishes.
    void skip();

    void update() override;

private:
    void finish();
    std::string full_;
    size_t shown_ = 0;  // bytes of full_ on show
    float rate_ = 0;
    double elapsed_ = 0;
    size_t characters_ = 0;  // characters on show
    bool printing_ = false;
    unsigned run_ = 0;  // counts type() calls, so a handler's restart is noticed
};

// Passes a tap on a decoration (an icon, a label) to the widget it belongs to: the nearest
// Button on the object or above it, else a Toggle on its parent. False when nothing there
// can take the tap.
bool forwardClick(GameObject* obj);

}  // namespace engine

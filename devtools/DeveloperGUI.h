#pragma once
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

// The immediate-mode GUI of the developer screens. Once a frame, where a front end draws (frame
// step 7), every enabled screen runs its onGUI and asks for its buttons; a button answers true
// in the pass that carries a tap on it. Headless, the pass keeps what was drawn so a front end
// can paint it and tests can read it, and taps come through press().

struct GuiRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const GuiRect&) const = default;
};

// One button as the last pass drew it.
struct GuiButton {
    std::string screen;  // the drawing screen's object name
    std::string label;
    GuiRect rect;           // in the screen's GUI units
    engine::Vector2 scale;  // GUI units to pixels, as the screen set it
    bool pressed = false;

    // The button's place in pixels.
    GuiRect pixelRect() const { return {rect.x * scale.x, rect.y * scale.y, rect.width * scale.x, rect.height * scale.y}; }
};

class DeveloperGUI {
public:
    // One layout row: a button's height and the gap below it, in GUI units.
    static constexpr float kRowHeight = 22;
    static constexpr float kRowSpacing = 4;

    // A tap on the first button with this label in the next pass. A tap that finds no such
    // button is dropped with a log line.
    static void press(const std::string& label);
    // The buttons of the last pass, in drawing order.
    static const std::vector<GuiButton>& drawn();
    static std::vector<GuiButton> drawnBy(const std::string& screenName);
    // One pass over the enabled screens; the frame loop runs it.
    static void pass();

    // Drawing, for onGUI: the scale from GUI units to pixels (1, 1 at the start of each screen),
    // a button at a fixed place, and buttons stacked top to bottom inside an area.
    static void setScale(float x, float y);
    static bool Button(const GuiRect& rect, const std::string& label);
    static void BeginArea(const GuiRect& area);
    // Fitted to its label unless it stretches to the area's width.
    static bool LayoutButton(const std::string& label, bool expandWidth = false);
    static void EndArea();
    // The width a label's button takes at the default font.
    static float labelWidth(const std::string& label);

    // The screen's size in pixels.
    static float screenWidth();
    static float screenHeight();

    static void reset();
};

// A component that draws with the GUI while it is enabled.
class DeveloperScreen : public engine::Component {
public:
    virtual void onGUI() = 0;

    void onEnable() override;
    void onDisable() override;
};

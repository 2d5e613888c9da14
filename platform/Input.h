#pragma once
#include <cstdint>
#include <string>

#include "platform/Math.h"

namespace engine {

// Key codes by the values the platform reports; game-pad buttons are JoystickButton0 + n.
enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,  // also the device's back key
    Space = 32,
    A = 97,
    C = 99,
    D = 100,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    RightShift = 303,
    LeftShift = 304,
    JoystickButton0 = 330,
};

// One finger on the screen, in screen pixels from the lower-left corner.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // moved since the previous frame; zero in the frame it came down
};

inline KeyCode JoystickButton(int n) { return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::JoystickButton0) + n); }

// The frame's input snapshot, taken at the start of each frame (frame step 1). A front end or a
// test feeds changes; they show in the next frame's snapshot, in the order they came.
class Input {
public:
    static bool GetKey(KeyCode key);
    // Went down (or up) since the previous frame.
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    static void pressKey(KeyCode key);
    static void releaseKey(KeyCode key);
    // Down and up within one frame, as a quick tap of the back key is.
    static void tapKey(KeyCode key);

    // The device's acceleration in g; x is the tilt to the right.
    static Vector3 acceleration();
    static void setAcceleration(Vector3 value);

    // A named axis in -1..1. "Horizontal" follows the pad's stick when one is fed, else the
    // arrow and A/D keys held in this frame.
    static float GetAxis(const std::string& axisName);
    static void setAxis(const std::string& axisName, float value);
    static void clearAxis(const std::string& axisName);

    // Pointer drags: the horizontal movement in pixels of each drag event of this frame, summed.
    static void drag(float dx);
    static float dragDeltaX();
    static int dragEventCount();

    // Fingers on the screen in this frame, in the order they came down; GetTouch of an index
    // out of range answers a default touch.
    static int touchCount();
    static Touch GetTouch(int index);
    // A finger put down on, or moved to, a screen point; lifted. Shown in the next snapshot.
    static void touch(int fingerId, Vector2 position);
    static void liftTouch(int fingerId);

    // The screen's width in pixels (drags are measured against it).
    static float screenWidth();
    static void setScreenWidth(float pixels);
};

}  // namespace engine

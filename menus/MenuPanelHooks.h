#pragma once
#include <functional>

// Calls from the menu's panels into the menu shell's screen switch, which lives elsewhere. The
// shell sets them when it wakes and clears them when it is destroyed; an unset hook answers false.
struct MenuPanelHooks {
    // Whether the main screen is the current screen.
    static inline std::function<bool()> isMainScreenCurrent;
    // Whether the garage is the current screen.
    static inline std::function<bool()> isGarageCurrent;

    static bool mainScreenCurrent();
    static bool garageCurrent();

    static void reset();
};

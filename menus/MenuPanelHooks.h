#pragma once
#include <functional>
#include <string>

namespace engine {
class Image;
}

// Calls from the menu's panels and widgets into screens that live elsewhere: the menu shell's
// screen switch, the coach, the store overlay. Each owner sets its hooks when it wakes and clears
// them when it is destroyed; an unset hook does nothing and answers the neutral value noted.
struct MenuPanelHooks {
    // Menu shell: whether the main screen is the current screen. Unset: false.
    static inline std::function<bool()> isMainScreenCurrent;
    // Menu shell: whether the garage is the current screen. Unset: false.
    static inline std::function<bool()> isGarageCurrent;
    // Store overlay: whether it is open. Unset: false.
    static inline std::function<bool()> isStoreOpen;
    // Coach: shows the occasion (its name, "Scenario", "FreeMode", ...) with an optional target
    // widget, a spotlight radius, the side it stands on and the arrow's extra height. Unset: nothing.
    static inline std::function<void(const std::string& occasion, engine::Image* target, float radius, bool right,
                                     float arrowAnimateConstant)>
        displayCoach;

    static bool mainScreenCurrent();
    static bool garageCurrent();
    static bool storeOpen();
    static void showCoach(const std::string& occasion, engine::Image* target, float radius, bool right,
                          float arrowAnimateConstant);

    static void reset();
};

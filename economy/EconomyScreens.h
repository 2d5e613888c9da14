#pragma once
#include <functional>

// Calls from the garage into the economy screens other classes build (the store overlay). The
// owner fills its entry in its awake and clears it in its onDestroy; an unset entry does nothing,
// and MenuScreens::call logs its first use once.
struct EconomyScreens {
    // The store's coin tab toggle handler, told the toggle's new state.
    static inline std::function<void(bool isOn)> storeTabCoinsClicked;

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset() { storeTabCoinsClicked = nullptr; }
};

#pragma once
#include <functional>

// Calls between the economy screens that other classes build: the garage and the case wheel into
// the store overlay, and the store into the case wheel (MiniGameController). The owner fills its
// entry in its awake and clears it in its onDestroy; an unset entry does nothing, and
// MenuScreens::call logs its first use once.
struct EconomyScreens {
    // The store's coin tab toggle handler, told the toggle's new state.
    static inline std::function<void(bool isOn)> storeTabCoinsClicked;
    // The store's premium case purchase; StoreController::premiumCasePurchased tells of success.
    static inline std::function<void()> buyPremiumCase;

    // The case wheel, asked by the store before it opens: whether a case spins, whether that spin
    // can no longer be left, and the wheel's back button.
    static inline std::function<bool()> isCaseWheelSpinning;
    static inline std::function<bool()> isCaseWheelBusy;
    static inline std::function<void()> caseWheelBackClicked;

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset() {
        storeTabCoinsClicked = nullptr;
        buyPremiumCase = nullptr;
        isCaseWheelSpinning = nullptr;
        isCaseWheelBusy = nullptr;
        caseWheelBackClicked = nullptr;
    }
};

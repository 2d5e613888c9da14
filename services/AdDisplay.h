#pragma once
#include "core/ApplicationData.h"

// The game's ad display rules over the ad manager: nothing shows for an ad-free player, and
// nothing reports failure. Every scene reaches them here, the race screens included.
struct AdDisplay {
    static void displayBanner();
    static void hideBanner();
    static void cacheInterstitial();
    // Only once the results screen has allowed interstitials and the stored time has passed.
    static void displayInterstitial();
    static void displayRewarded(AdRequestMenu menu);
};

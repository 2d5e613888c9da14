/*
 * Applies the game's rules before passing ad requests to the AdManager of the loaded scenes.
 * Requests to load or show stop for an ad-free player, and without a manager they end in a logged
 * warning. A full-screen ad that is not loaded yet is requested for a later call instead of shown.
 */
#include "services/AdDisplay.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "services/AdManager.h"
#include "services/Analytics.h"

namespace {
bool adFree() { return DataController::instance()->adFree(); }

AdManager* ads() {
    AdManager* manager = AdManager::instance();
    if (!manager) engine::Debug::LogWarning("No ad manager in the loaded scenes; the ad request is dropped");
    return manager;
}
}  // namespace

void AdDisplay::displayBanner() {
    if (adFree()) return;
    if (AdManager* manager = ads()) manager->RequestBanner();
}

void AdDisplay::hideBanner() {
    // No ad-free test here, so a banner put up before the player became ad-free can still be taken
    // down.
    if (AdManager* manager = ads()) manager->DestroyBanner();
}

void AdDisplay::cacheInterstitial() {
    if (adFree()) return;
    AdManager* manager = ads();
    if (!manager) return;
    if (!manager->isInterstitialLoaded()) manager->RequestInterstitial();
    if (!manager->isRewardBasedVideoLoaded()) {
        manager->RequestRewardBasedVideo();
        engine::Debug::Log("Görütüntüleme İndirme Ricası");
    }
}

void AdDisplay::displayInterstitial() {
    const int32_t shownFrom = PlayerKeys::read(ApplicationData::Keys::interstitialTimeStamp);
    // Zero means no start time is stored yet. With 1000 stored, a call at 999 returns and one at
    // 1000 goes on.
    if (shownFrom == 0 || adFree() || DataController::currentTimestamp() < shownFrom) return;
    AdManager* manager = ads();
    if (!manager) return;
    if (manager->isInterstitialLoaded()) {
        DataController::instance()->recordInterstitialDisplay();
        manager->ShowInterstitial();
    } else {
        manager->RequestInterstitial();
    }
}

void AdDisplay::displayRewarded(AdRequestMenu menu) {
    if (adFree()) return;
    AdManager* manager = ads();
    if (!manager) return;
    if (!manager->isRewardBasedVideoLoaded()) {
        manager->RequestRewardBasedVideo();
        return;
    }
    manager->ShowRewardBasedVideo();
    // Reached only after the show call, so a request that merely started a load is not counted.
    Kestrona::Analytics::Analytics::LogEvent("Rewarded_Ad_Show", {{"menu", enumName(menu)}});
}


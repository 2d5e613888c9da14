/*
 * Holds the out-of-line part of the MenuScreens hook table: the one-time log line for an unset
 * hook and the return to an empty table. The call template in the header comes here when a hook is
 * unset. A static initializer registers reset to run before each engine reset.
 */
#include "menus/MenuScreens.h"

#include <set>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}

const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MenuScreens::reset(); });
    return true;
}();
}  // namespace

void MenuScreens::missing(const char* name) {
    // Screens not in this scene are expected while they are being built; once is enough.
    if (reported().insert(name).second) engine::Debug::Log(std::string("MenuScreens: no ") + name + " in this scene");
}

// A hook added to the header has to be cleared here as well, or its closure and whatever it
// captured would survive the reset.
void MenuScreens::reset() {
    displayStore = nullptr;
    isStoreOpen = nullptr;
    hideStore = nullptr;
    storeOffer = nullptr;
    storeOfferClicked = nullptr;
    displayFacebookPage = nullptr;
    storeOffersChanged.clear();
    buyPremiumCase = nullptr;
    premiumCasePurchased.clear();
    // Assigning an empty Overlay drops its display, isOpen and hide functions together.
    for (Overlay* o : {&promotion, &exitScreen, &settings, &playCenter, &profileEditor, &customRace, &dailyRaces,
                       &starterPack, &caseWheel, &loginCalendar})
        *o = {};
    hasPromotion = nullptr;
    canClaimLoginBonus = nullptr;
    canClaimDailyBonus = nullptr;
    displayDailyBonus = nullptr;
    showSpotlight = nullptr;
    isSpotlightOpen = nullptr;
    hideSpotlight = nullptr;
    displayCoach = nullptr;
    isCoachOpen = nullptr;
    coachNextClicked = nullptr;
    displayGarage = nullptr;
    hideGarage = nullptr;
    garageCancelClicked = nullptr;
    garageVideoOfferDisplay = nullptr;
    displayCarModelInGarage = nullptr;
    isPhotoOpen = nullptr;
    photoCloseClicked = nullptr;
    displayMap = nullptr;
    hideMap = nullptr;
    mapBackClicked = nullptr;
    mapCancelSearchClicked = nullptr;
    for (Screen* sc : {&gangs, &freeRide, &police, &onlineLobby}) *sc = {};
    cancelFindOpponent = nullptr;
    setMissionsButtonInteractable = nullptr;
    // Forgetting the names lets a hook that is still unset be logged again after the reset.
    reported().clear();
}

#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/FreeOfferData.h"
#include "platform/EnumNames.h"
#include "platform/Event.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

// The store's page, the tab its display opens on.
enum class StoreTypes : int32_t { Coin = 0, Ticket = 1, Free = 2, Vip = 3 };
template <>
struct EnumTraits<StoreTypes> {
    static constexpr std::array<EnumEntry<StoreTypes>, 4> entries{{{StoreTypes::Coin, "Coin"},
                                                                    {StoreTypes::Ticket, "Ticket"},
                                                                    {StoreTypes::Free, "Free"},
                                                                    {StoreTypes::Vip, "Vip"}}};
};

// The screens of the menu scene that the menu shell, the top bar and the start-up queue open,
// close or ask, but that live in other classes: the garage, the store and the reward popups
// (economy), the online lobby (online_ui) and the menu screens built beside the shell. Each
// screen fills its own entries in its awake and clears them in its onDestroy, only when it
// filled them. An entry left unset does nothing and answers false or none; the first use of an
// unset entry writes one line to the debug log.
struct MenuScreens {
    // An overlay over the current screen; it never changes the menu state.
    struct Overlay {
        std::function<void()> display;
        std::function<bool()> isOpen;
        std::function<void()> hide;
    };
    // A screen of its own, current while the menu state names it.
    struct Screen {
        std::function<void()> display;
        std::function<void()> hide;
        std::function<void()> backClicked;  // its back button: it returns to the main screen itself
    };

    // Store overlay (StoreController). hide with force false keeps a purchase in progress open.
    static inline std::function<void(StoreTypes page)> displayStore;
    static inline std::function<bool()> isStoreOpen;
    static inline std::function<void(bool force)> hideStore;
    // The store's free offer of a kind, or none; a tap on such an offer; the social page.
    static inline std::function<const FreeOfferData*(FreeOfferType type)> storeOffer;
    static inline std::function<void(const FreeOfferData& offer)> storeOfferClicked;
    static inline std::function<void()> displayFacebookPage;
    // Raised by the store after it rebuilt its offer list.
    static inline engine::Event<> storeOffersChanged;
    // The store's premium case: buys one; a purchase that went through raises premiumCasePurchased,
    // which the case wheel answers by opening the case.
    static inline std::function<void()> buyPremiumCase;
    static inline engine::Event<> premiumCasePurchased;

    // Reward popups and overlays, in the order the back key closes them after the popup.
    static inline Overlay promotion;      // PromotionController
    static inline Overlay exitScreen;     // ExitController
    static inline Overlay settings;       // SettingsController
    static inline Overlay playCenter;     // PlayCenterController, the game-service panel
    static inline Overlay profileEditor;  // ProfileEditorController
    static inline Overlay customRace;     // CustomizeUIController
    static inline Overlay dailyRaces;     // DailyRacesController
    static inline Overlay starterPack;    // StarterPackController
    static inline Overlay caseWheel;      // MiniGameController
    static inline Overlay loginCalendar;  // DailyLoginBonusController; its hide runs the next start-up action
    // Whether the promotion, the login calendar and the daily-race streak have something to show.
    static inline std::function<bool()> hasPromotion;
    static inline std::function<bool()> canClaimLoginBonus;
    static inline std::function<bool()> canClaimDailyBonus;
    static inline std::function<void()> displayDailyBonus;  // DailyBonusController, the daily-race streak

    // Spotlight (HighlightController): a lit circle of `radius` around the target with a text box.
    static inline std::function<void(engine::Image* target, float radius, const std::string& title,
                                     const std::string& description)> showSpotlight;
    static inline std::function<bool()> isSpotlightOpen;
    static inline std::function<void()> hideSpotlight;

    // Coach (TrainerController): an occasion by its TrainingTypes value, an optional target to
    // spotlight, the spotlight radius, the side it stands on and the arrow's extra height.
    static constexpr int32_t kCoachScenario = 0;
    static inline std::function<void(int32_t trainingType, engine::GameObject* target, float radius, bool right,
                                     float arrowAnimateConstant)> displayCoach;
    static inline std::function<bool()> isCoachOpen;
    static inline std::function<void()> coachNextClicked;

    // Garage (GarageController) and its photo screen (ShareController).
    static inline std::function<void()> displayGarage;
    static inline std::function<void()> hideGarage;
    static inline std::function<void()> garageCancelClicked;  // drops the choices not saved
    static inline std::function<void()> garageVideoOfferDisplay;  // opens on the free bike by video
    static inline std::function<void(const std::string& model)> displayCarModelInGarage;
    static inline std::function<bool()> isPhotoOpen;
    static inline std::function<void()> photoCloseClicked;

    // Map screen (MapController). display with gotoRaces opens at the race list.
    static inline std::function<void(bool gotoRaces)> displayMap;
    static inline std::function<void()> hideMap;
    static inline std::function<void()> mapBackClicked;
    static inline std::function<void()> mapCancelSearchClicked;

    // Mode screens: the pickers (GangsController, FreeRideController, PoliceController) and the
    // online lobby (OnlineRacesController) with its opponent search.
    static inline Screen gangs;
    static inline Screen freeRide;
    static inline Screen police;
    static inline Screen onlineLobby;
    static inline std::function<void()> cancelFindOpponent;

    // The main menu's missions button (MainMenuController::btnMissions): off while the case
    // wheel is open.
    static inline std::function<void(bool interactable)> setMissionsButtonInteractable;

    // Runs the entry, or logs once that it is missing and answers the neutral value.
    template <typename R, typename... P, typename... A>
    static R call(const std::function<R(P...)>& hook, const char* name, A&&... args) {
        if (hook) return hook(std::forward<A>(args)...);
        missing(name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    static bool isOpen(const Overlay& overlay, const char* name) { return call(overlay.isOpen, name); }

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset();

private:
    static void missing(const char* name);
};

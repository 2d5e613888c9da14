/*
 * Runs the main menu: it shows the current screen, moves between screens and decides what the back
 * key does. The static menuState names the current screen, and displayActiveScreen() and
 * hideActiveScreen() both switch on it, so the old screen has to be hidden before the state
 * changes, as switchTo() does. The garage, the map and the mode pickers are reached through hooks
 * in MenuScreens. Overlays such as the settings open on top without a change of state. awake()
 * binds the buttons and fills the hooks for the missions map, start() picks the first screen, and
 * onDestroy() undoes the bindings.
 */
#include "menus/MenuController.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "menus/HighlightController.h"
#include "menus/MainMenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "menus/RoadCameraController.h"
#include "menus/SharedMenusController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "race_ui/MissionsController.h"
#include "services/ABTest.h"
#include "services/AdDisplay.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(MenuController);

namespace {
// Evaluated once during static initialisation, purely to register the callback; nothing has to
// read the value.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MenuController::resetStatics(); });
    return true;
}();

using Screens = MenuScreens;

// An empty handle is skipped, so a scene without the object needs no test at the call site.
void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

// Dereferences without a test: a DataController must exist before code that calls this runs.
DataController& data() { return *DataController::instance(); }

// May return null, so callers test the result before using it.
SharedMenusController* topBar() { return SharedMenusController::instance(); }

// The missions map lives with the race screens, below the menus, and is reached directly.
MissionsController* missions() {
    MissionsController* screen = MissionsController::instance();
    if (!screen) engine::Debug::LogWarning("MenuController: no missions map in this scene");
    return screen;
}

// Prefers the camera linked in the scene and falls back to the shared instance. The result can
// still be null when neither exists.
RoadCameraController* road(const engine::Handle<RoadCameraController>& handle) {
    if (RoadCameraController* r = handle.get()) return r;
    return RoadCameraController::instance();
}

// One overlay of the back key's list and the name the log gives it.
struct BackOverlay {
    // Points at the live entry in MenuScreens rather than copying it, so the back key uses
    // whatever hooks are set at that moment.
    MenuScreens::Overlay* overlay;
    const char* name;
};
}  // namespace

void GarageButton::readFields(engine::FieldReader& r) {
    r.require("button", button);
    // This text goes out as the "menu" value of the GarageButtonClicked event, telling which
    // button opened the garage.
    r.require("menu", menu);
}

// Statics outlive a scene, so they are put back by hand. awake() sets the two menu states again,
// but it does not touch didAskForReview.
void MenuController::resetStatics() {
    menuState = MenuState::PLAYNOWSCREEN;
    prevMenuState = MenuState::PLAYNOWSCREEN;
    didAskForReview = false;
    hooksOwner_ = nullptr;
    _instance.clear();
}

// The code here tests these handles before use, so an empty one skips its own step and the rest of
// the menu carries on.
void MenuController::readFields(engine::FieldReader& r) {
    r.read("roadCam", roadCam);
    r.read("roadCameraController", roadCameraController);
    r.read("containerGO", containerGO);
    r.read("menuCamera", menuCamera);
    r.read("starterPackIconGO", starterPackIconGO);
    r.read("miniGameIconGO", miniGameIconGO);
    r.read("adFreeCar", adFreeCar);
    r.read("watchAndEarnGO", watchAndEarnGO);
    r.read("watchAndEarnReward", watchAndEarnReward);
    r.read("logoGO", logoGO);
    r.read("logoGroup", logoGroup);
    r.read("logoRect", logoRect);
    r.read("freeTicketGO", freeTicketGO);
    r.read("gameOfferIconGO", gameOfferIconGO);
    r.read("gameOfferImageGO", gameOfferImageGO);
    r.read("gameOfferCoinsLabel", gameOfferCoinsLabel);
    r.read("rateIconGO", rateIconGO);
    r.read("rateIconCoinsGO", rateIconCoinsGO);
    r.read("rateIconCoinsLabel", rateIconCoinsLabel);
    r.read("likeIconGO", likeIconGO);
    r.read("likeIconCoinsGO", likeIconCoinsGO);
    r.read("likeIconCoinsLabel", likeIconCoinsLabel);
    r.read("onlinePanelGO", onlinePanelGO);
    r.read("searchOpponentButtonGO", searchOpponentButtonGO);
    r.read("settingsButtonGO", settingsButtonGO);
    r.read("garageButtonGO", garageButtonGO);
    r.read("backButtonGO", backButtonGO);
    r.read("dailyLoginRewardButton", dailyLoginRewardButton);
    r.read("starterPackIcon", starterPackIcon);
    r.read("questsIcon", questsIcon);
    r.read("playNowButton", playNowButton);
    r.read("garageButtons", garageButtons);
    r.read("profileButton", profileButton);
    r.read("playCenterButton", playCenterButton);
    r.read("dailyBonusButton", dailyBonusButton);
    r.read("freeRideButton", freeRideButton);
    r.read("policeButton", policeButton);
    r.read("onlineRacesButton", onlineRacesButton);
    r.read("gangsButton", gangsButton);
    r.read("missionsButton", missionsButton);
    r.read("customRaceButton", customRaceButton);
    r.read("dailyRacesButton", dailyRacesButton);
    r.read("storePageLink", storePageLink);
}

// Prepares the state, the buttons and the hooks without opening a screen; that choice is left to
// start().
void MenuController::awake() {
    _instance.set(this);
    menuState = MenuState::PLAYNOWSCREEN;
    prevMenuState = menuState;
    // Taken before an animation can move the logo. Both logo animations compute their path from
    // this position, and forwardToRooms() returns the logo to it.
    if (engine::RectTransform* logo = logoRect.get()) logoRectPos = logo->anchoredPosition;
    engine::AudioListener::setVolume(1);
    // The ticket object starts visible for test group 1 and hidden for any other group.
    const int32_t group = Kestrona::Analytics::Analytics::GetGroupForABTest("mainMenuButtonColors");
    setShown(freeTicketGO, group == 1);
    bindButtons(true);
    fillHooks();
}

// The button handlers and video answers refer to this object, so they are dropped first, whether
// or not it still owns the hooks.
void MenuController::onDestroy() {
    bindButtons(false);
    videos_.dropAll();
    // If another menu has run awake() in the meantime, the hooks are now its own, and clearing
    // them here would cut it off from the missions map.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MissionsMenuHooks::showMainScreen = nullptr;
    MissionsMenuHooks::hideMenusForRace = nullptr;
}

// The screen switch as the missions map, below the menus, reaches it.
void MenuController::fillHooks() {
    // The last menu to get here owns the hooks, and onDestroy() checks this before clearing them.
    hooksOwner_ = this;
    // The hooks are static and could be called after this menu is gone, so they hold a handle and
    // test it instead of capturing this.
    engine::Handle<MenuController> self(this);
    MissionsMenuHooks::showMainScreen = [self] {
        // The state is static too, so it is set even if the menu no longer exists.
        menuState = MenuState::PLAYNOWSCREEN;
        if (MenuController* m = self.get()) m->displayActiveScreen();
    };
    // Clears the view for a race: the top bar, the daily races overlay, then the screen named by
    // menuState. The state itself is left as it was.
    MissionsMenuHooks::hideMenusForRace = [self] {
        if (SharedMenusController* bar = topBar()) bar->hide();
        Screens::call(Screens::dailyRaces.hide, "daily races");
        if (MenuController* m = self.get()) {
            m->hideActiveScreen();
            // hideActiveScreen() turns the container off only for the main screen; from a picker
            // or the missions map it would otherwise stay visible.
            setShown(m->containerGO, false);
        }
    };
}

// Binds and unbinds through one list of buttons, so a button added here is handled in both
// directions.
void MenuController::bindButtons(bool bind) {
    // A repeated call with the same value does nothing, which keeps a click from running its
    // handler twice.
    if (bind == buttonsBound_) return;
    buttonsBound_ = bind;
    // These handlers are registered under this object, so removeAll(this) takes them off without
    // an id.
    auto on = [this, bind](engine::Button* b, void (MenuController::*handler)()) {
        if (!b) return;
        if (bind) b->onClick.add(this, handler);
        else b->onClick.removeAll(this);
    };
    // For fields that hold a plain object: its Button component is looked up here, and if there is
    // none, on() ignores the null.
    auto onObject = [&on](const engine::Handle<engine::GameObject>& g, void (MenuController::*handler)()) {
        on(g ? g->GetComponent<engine::Button>() : nullptr, handler);
    };
    on(playNowButton.get(), &MenuController::buttonPlaynowClicked);
    on(profileButton.get(), &MenuController::buttonProfileClicked);
    on(playCenterButton.get(), &MenuController::buttonPlayCenterClicked);
    on(dailyBonusButton.get(), &MenuController::buttonDailyBonusClicked);
    // A mode below its level shows its lock over the button, and the tap lands on the lock.
    for (auto& [button, id] : modeHandlers_)
        if (engine::Button* b = button.get()) b->onClick.remove(id);
    modeHandlers_.clear();
    auto onMode = [this, bind](engine::Button* b, void (MenuController::*handler)()) {
        if (!b || !bind) return;
        // The lambda keeps a handle rather than a raw pointer to the button's object, and resolves
        // it at each click.
        engine::Handle<engine::GameObject> button(b->gameObject());
        // The lambda captures this, so it must be removed before the menu dies; onDestroy() does
        // so through bindButtons(false).
        modeHandlers_.emplace_back(b, b->onClick.add([this, button, handler] {
            // The lock is checked at click time, not at binding, so a mode unlocked later works
            // without binding again.
            if (!MainMenuController::tapLockOver(button.get())) (this->*handler)();
        }));
    };
    onMode(freeRideButton.get(), &MenuController::OnButtonFreeRideClicked);
    onMode(policeButton.get(), &MenuController::OnButtonPoliceClicked);
    onMode(onlineRacesButton.get(), &MenuController::OnButtonOnlineRacesClicked);
    // Bound with on() and not onMode(), so no lock is checked for this button.
    on(gangsButton.get(), &MenuController::OnButtonGangsClicked);
    onMode(missionsButton.get(), &MenuController::OnButtonMissionsClicked);
    onMode(customRaceButton.get(), &MenuController::OnButtonCustomRaceClicked);
    onMode(dailyRacesButton.get(), &MenuController::OnButtonDailyRacesClicked);
    onObject(settingsButtonGO, &MenuController::buttonSettingsClicked);
    onObject(starterPackIconGO, &MenuController::buttonStarterPackClicked);
    onObject(miniGameIconGO, &MenuController::buttonBonusGameClicked);
    onObject(adFreeCar, &MenuController::adCarBtn);
    onObject(watchAndEarnGO, &MenuController::buttonWatchAndEarnClicked);
    onObject(dailyLoginRewardButton, &MenuController::buttonDailyLoginRewardsClicked);
    onObject(gameOfferIconGO, &MenuController::buttonGameOfferClicked);
    onObject(rateIconGO, &MenuController::buttonRateUsClicked);
    onObject(likeIconGO, &MenuController::buttonLikeClicked);
    for (GarageButton& g : garageButtons) {
        engine::Button* b = g.button.get();
        if (!b) continue;
        if (!bind) {
            // Zero stands for no handler. Resetting the id after removal keeps an old one from
            // being used again.
            if (g.clickHandler) b->onClick.remove(g.clickHandler);
            g.clickHandler = 0;
            continue;
        }
        // Copied so that the lambda owns its text and does not depend on the loop's reference.
        const std::string menu = g.menu;
        g.clickHandler = b->onClick.add([this, menu] { buttonGarageClicked(menu); });
    }
}

// The scene has just been loaded: start the music, then the first run's editor, the coach, a
// forward asked for by a race, or the ordinary start.
void MenuController::start() {
    MenuSoundController::startMenuMusic();
    if (MenuSoundController* sound = MenuSoundController::instance()) sound->sfxVolumeChanged(data().sfxVolume());
    DataController& d = data();
    // The branches are tried in order and one at most runs: a missing player name comes before a
    // missing car, and both come before any forward a race has asked for.
    if (d.playerName().empty()) {
        buttonProfileClicked();
    } else if (d.lastSelectedCarModel().empty()) {
        Screens::call(Screens::displayCoach, "coach", Screens::kCoachScenario, nullptr, 60.0f, true, 0.0f);
    } else if (ApplicationData::shouldForwardToGarage) {
        // Hidden while menuState still names the main screen, as awake() left it; after the next
        // line this call would hide the garage instead.
        hideActiveScreen();
        menuState = MenuState::CARSELECT;
        displayActiveScreen();
        ApplicationData::shouldForwardToGarage = false;
    } else if (ApplicationData::shouldForwardToMap || ApplicationData::shouldForwardToRaces) {
        hideActiveScreen();
        menuState = MenuState::MODESELECT;
        // The map is called directly because its argument depends on the flag, whereas
        // displayActiveScreen() would pass true in every case. The flag has to be read before it
        // is cleared below.
        Screens::call(Screens::displayMap, "map screen", ApplicationData::shouldForwardToRaces);
        ApplicationData::shouldForwardToMap = false;
        ApplicationData::shouldForwardToRaces = false;
    } else if (ApplicationData::shouldForwardToMultiplayer) {
        hideActiveScreen();
        // The online case of displayActiveScreen() hides the offer and settings buttons itself,
        // but not the rate and like icons.
        for (const auto* g : {&gameOfferIconGO, &settingsButtonGO, &rateIconGO, &likeIconGO}) setShown(*g, false);
        menuState = MenuState::ONLINE_RACES_MENU;
        displayActiveScreen();
        ApplicationData::shouldForwardToMultiplayer = false;
    } else if (ApplicationData::shouldForwardToStore) {
        menuState = MenuState::PLAYNOWSCREEN;
        Screens::call(Screens::displayStore, "store", StoreTypes::Coin);
        ApplicationData::shouldForwardToStore = false;
    } else if (ApplicationData::shouldForwardToRooms && MultiplayerConnection::isConnected) {
        // The lobby's rooms come back by themselves; the menu stays as the scene holds it.
    } else {
        ordinaryStart();
    }
    // Cleared whichever branch ran, so a request to return to the rooms lasts for one start only.
    ApplicationData::shouldForwardToRooms = false;
}

void MenuController::update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) buttonBackClicked();
}

// Both events are static and outlive this menu, so each add here needs its removeAll in
// onDisable().
void MenuController::onEnable() {
    DataController::ticketsChanged.add(this, &MenuController::displayFreeTicketBadge);
    Screens::storeOffersChanged.add(this, &MenuController::offersChanged);
}

void MenuController::onDisable() {
    DataController::ticketsChanged.removeAll(this);
    Screens::storeOffersChanged.removeAll(this);
    // The video receiver outlives the scene; an answer must not reach a menu that is gone.
    videos_.dropAll();
}

// ---- Screen switch

void MenuController::displayActiveScreen() {
    // Shows what menuState names without changing it; a state not listed shows nothing. The garage
    // and the map turn the container off, while the other screens keep it on.
    switch (menuState) {
        case MenuState::PLAYNOWSCREEN:
            displayMainScreen();
            return;
        case MenuState::CARSELECT:
            Screens::call(Screens::displayGarage, "garage");
            setShown(containerGO, false);
            return;
        case MenuState::MODESELECT:
            Screens::call(Screens::displayMap, "map screen", true);
            setShown(containerGO, false);
            return;
        case MenuState::GANGS_MENU:
            Screens::call(Screens::gangs.display, "gangs picker");
            setShown(containerGO, true);
            return;
        case MenuState::FREERIDE_MENU:
            Screens::call(Screens::freeRide.display, "free-ride picker");
            setShown(containerGO, true);
            return;
        case MenuState::ONLINE_RACES_MENU:
            // This screen uses objects of the menu itself besides the lobby hook: the online panel
            // and the search button come on, and two icons go off to make way.
            setShown(containerGO, true);
            setShown(onlinePanelGO, true);
            setShown(searchOpponentButtonGO, true);
            setShown(gameOfferIconGO, false);
            setShown(settingsButtonGO, false);
            Screens::call(Screens::onlineLobby.display, "online lobby");
            return;
        case MenuState::POLICE_MODE_MENU:
            Screens::call(Screens::police.display, "police picker");
            setShown(containerGO, true);
            return;
        case MenuState::MISSIONS_MENU:
            if (MissionsController* m = missions()) m->display();
            setShown(containerGO, true);
            return;
        default:
            return;
    }
}

// Call this before menuState changes, since it hides the screen that the state names now.
void MenuController::hideActiveScreen() {
    switch (menuState) {
        case MenuState::PLAYNOWSCREEN:
            hideMainScreen();
            return;
        case MenuState::CARSELECT:
            Screens::call(Screens::hideGarage, "garage");
            return;
        case MenuState::MODESELECT:
            Screens::call(Screens::hideMap, "map screen");
            return;
        case MenuState::GANGS_MENU:
            Screens::call(Screens::gangs.hide, "gangs picker");
            return;
        case MenuState::FREERIDE_MENU:
            Screens::call(Screens::freeRide.hide, "free-ride picker");
            return;
        case MenuState::ONLINE_RACES_MENU:
            Screens::call(Screens::onlineLobby.hide, "online lobby");
            setShown(onlinePanelGO, false);
            setShown(searchOpponentButtonGO, false);
            // Undoes the hiding done when the online screen was shown; the other screens do not
            // touch this button.
            setShown(settingsButtonGO, true);
            return;
        case MenuState::POLICE_MODE_MENU:
            Screens::call(Screens::police.hide, "police picker");
            return;
        case MenuState::MISSIONS_MENU:
            if (MissionsController* m = missions()) m->hide();
            return;
        default:
            return;
    }
}

// Turns on the parts of the main screen one by one, since hideMainScreen() and the play-now exit
// switch them off one by one.
void MenuController::displayMainScreen() {
    displayNextOfferIcon();
    setShown(containerGO, true);
    // The logo goes off with the main screen; each showing fades it back in.
    setShown(logoGO, true);
    setShown(miniGameIconGO, true);
    setShown(adFreeCar, true);
    // Null when there is no ApplicationData; the offer is then treated as switched off.
    const SyncedData* synced = ApplicationData::instance() ? &ApplicationData::instance()->syncedData : nullptr;
    if (synced && synced->isWatchAndEarnEnable && !data().adFree()) {
        setShown(watchAndEarnGO, true);
        // Stored and shown from one value, so the kept amount and the label agree.
        shownWatchAndEarnReward_ = synced->watchAndEarnReward;
        if (engine::Text* label = watchAndEarnReward.get()) label->text = std::to_string(shownWatchAndEarnReward_);
    } else {
        AdDisplay::cacheInterstitial();
    }
    displayStarterPackIcon();
    setShown(dailyLoginRewardButton, true);
    // Also hides the garage, so coming back from it does not leave it over the main screen.
    showMainMenuUI();
    executeNextStartupAction();
    displayFreeTicketBadge();
    setShown(roadCam, true);
    if (RoadCameraController* r = road(roadCameraController)) r->ShowMoto();
    // The handle is kept so that stopLogoAnimation() can end the fade when the player moves on
    // early.
    playNowAnimationEnumerator = startRoutine(homeAnimation());
    if (SharedMenusController* bar = topBar()) bar->DisplayMainMenu();
}

void MenuController::hideMainScreen() {
    setShown(containerGO, false);
    setShown(logoGO, false);
    setShown(miniGameIconGO, false);
    setShown(starterPackIconGO, false);
    setShown(dailyLoginRewardButton, false);
    // The reverse of the order used when showing: the motorbike goes while its camera object is
    // still on.
    if (RoadCameraController* r = road(roadCameraController)) r->HideMoto();
    setShown(roadCam, false);
    setShown(adFreeCar, false);
    if (SharedMenusController* bar = topBar()) bar->HideMainMenu();
}

// Slides the logo to x = -52 while fading it in, with y unchanged. With a resting x of 100, a
// quarter of the way through SmoothStep gives 0.156, so x is about 76 and alpha about 0.16;
// halfway, x is 24 and alpha 0.5.
engine::Routine MenuController::homeAnimation() {
    const float start = engine::Time::time();
    while (engine::Time::time() < start + kHomeAnimationSeconds) {
        const float t = (engine::Time::time() - start) / kHomeAnimationSeconds;
        if (engine::RectTransform* logo = logoRect.get())
            logo->anchoredPosition = {engine::Mathf::SmoothStep(logoRectPos.x, -52, t), logoRectPos.y};
        if (engine::CanvasGroup* group = logoGroup.get()) group->alpha = engine::Mathf::SmoothStep(0, 1, t);
        // Gives up control until the end of the frame, so the logo moves one step per frame.
        co_await engine::WaitForEndOfFrame{};
    }
    // The routine clears its own handle at the end, so the field does not go on naming a finished
    // animation.
    playNowAnimationEnumerator = {};
}

// Fades the logo out as the motorbike leaves, then opens the garage or the map. A quarter of the
// way through, alpha has dropped from 1 to about 0.84.
engine::Routine MenuController::playNowAnimation(bool goToGarage) {
    const float start = engine::Time::time();
    if (RoadCameraController* r = road(roadCameraController)) r->GoMoto();
    while (engine::Time::time() < start + kPlayNowAnimationSeconds) {
        const float t = (engine::Time::time() - start) / kPlayNowAnimationSeconds;
        if (engine::RectTransform* logo = logoRect.get())
            logo->anchoredPosition = {engine::Mathf::SmoothStep(logoRectPos.x, 20, t), logoRectPos.y};
        if (engine::CanvasGroup* group = logoGroup.get()) group->alpha = engine::Mathf::SmoothStep(1, 0, t);
        co_await engine::WaitForEndOfFrame{};
    }
    // Reached only if the animation runs to its end. If it is stopped midway, neither this
    // clean-up nor the opening of the next screen happens, so whoever stops it has to take over.
    if (RoadCameraController* r = road(roadCameraController)) r->HideMoto();
    setShown(logoGO, false);
    setShown(roadCam, false);
    setShown(containerGO, false);
    if (goToGarage) Screens::call(Screens::displayGarage, "garage");
    else Screens::call(Screens::displayMap, "map screen", false);
    playNowAnimationEnumerator = {};
}

// One field holds either logo animation, so this stops whichever is running, and it does nothing
// harmful when there is none.
void MenuController::stopLogoAnimation() {
    if (playNowAnimationEnumerator.isRunning()) stopRoutine(playNowAnimationEnumerator);
    playNowAnimationEnumerator = {};
}

// ---- Back key

void MenuController::buttonBackClicked() {
    // While the loading screen is up the key is swallowed, so the menu underneath cannot change.
    if (LoadingController::isOpen()) return;
    // The coach is not closed by the key; the press counts as a click on its next button.
    if (Screens::call(Screens::isCoachOpen, "coach")) {
        Screens::call(Screens::coachNextClicked, "coach");
        return;
    }
    if (MultiplayerConnection::isSearching) {
        // The map's room search ends with the map's room view, as its cancel button ends it.
        if (menuState == MenuState::MODESELECT)
            Screens::call(Screens::mapCancelSearchClicked, "map screen's search");
        else
            Screens::call(Screens::cancelFindOpponent, "online lobby's search");
        return;
    }
    // Plays the back sound for a closed layer. It returns void, which lets the branches below
    // write return closed().
    auto closed = [] {
        playMenuSound(AudioType::UI_BACK);
        return;
    };
    // From here on layers are tested in a fixed order and one press closes one layer. With a popup
    // over the store, the first press closes the popup and the second the store.
    if (PopupController::isOpen()) {
        PopupController::hide();
        return closed();
    }
    if (Screens::isOpen(Screens::promotion, "promotion")) {
        Screens::call(Screens::promotion.hide, "promotion");
        return closed();
    }
    if (Screens::call(Screens::isStoreOpen, "store")) {
        Screens::call(Screens::hideStore, "store", false);
        return closed();
    }
    // The order of this list is the order of closing: if the settings and the profile editor are
    // both open, the settings go first.
    for (const BackOverlay& o : {BackOverlay{&Screens::exitScreen, "exit screen"},
                                 BackOverlay{&Screens::settings, "settings"},
                                 BackOverlay{&Screens::playCenter, "game-service panel"},
                                 BackOverlay{&Screens::profileEditor, "profile editor"},
                                 BackOverlay{&Screens::customRace, "custom race"},
                                 BackOverlay{&Screens::dailyRaces, "daily races"},
                                 BackOverlay{&Screens::starterPack, "starter pack"}}) {
        if (!Screens::isOpen(*o.overlay, o.name)) continue;
        Screens::call(o.overlay->hide, o.name);
        return closed();
    }
    // Returns without closed(), so no back sound is played from here.
    if (HighlightController::isOpen()) {
        if (HighlightController* spotlight = HighlightController::instance()) spotlight->hide();
        return;
    }
    if (Screens::isOpen(Screens::caseWheel, "case wheel")) {
        Screens::call(Screens::caseWheel.hide, "case wheel");
        // Runs after the wheel is hidden, and only for this overlay: the menu has follow-up work
        // of its own when the wheel closes.
        caseWheelClosed();
        return closed();
    }
    if (Screens::isOpen(Screens::loginCalendar, "login calendar")) {
        Screens::call(Screens::loginCalendar.hide, "login calendar");
        return closed();
    }
    // Nothing lies on top any more, so the press goes to the current screen, which decides for
    // itself how to go back.
    switch (menuState) {
        case MenuState::PLAYNOWSCREEN:
            // The main screen has nowhere to go back to, so the key offers the exit screen.
            Screens::call(Screens::exitScreen.display, "exit screen");
            return;
        case MenuState::CARSELECT:
            // The photo screen sits on top of the garage, so it closes first and the garage stays
            // open.
            if (Screens::call(Screens::isPhotoOpen, "photo screen"))
                Screens::call(Screens::photoCloseClicked, "photo screen");
            else
                buttonGarageBackClicked();
            return;
        case MenuState::MODESELECT:
            Screens::call(Screens::mapBackClicked, "map screen");
            return;
        case MenuState::GANGS_MENU:
            Screens::call(Screens::gangs.backClicked, "gangs picker");
            return;
        case MenuState::FREERIDE_MENU:
            Screens::call(Screens::freeRide.backClicked, "free-ride picker");
            return;
        case MenuState::ONLINE_RACES_MENU:
            Screens::call(Screens::onlineLobby.backClicked, "online lobby");
            return;
        case MenuState::POLICE_MODE_MENU:
            Screens::call(Screens::police.backClicked, "police picker");
            return;
        case MenuState::MISSIONS_MENU:
            if (MissionsController* m = missions()) m->OnButtonBackClicked();
            return;
        default:
            return;
    }
}

// ---- Navigation

void MenuController::switchTo(MenuState target) {
    // The order matters: the hide call needs the old state and the display call the new one. Going
    // from PLAYNOWSCREEN to CARSELECT hides the main screen, stores PLAYNOWSCREEN in prevMenuState
    // and shows the garage.
    hideActiveScreen();
    prevMenuState = menuState;
    menuState = target;
    displayActiveScreen();
}

void MenuController::buttonGarageClicked(const std::string& menu) {
    // Has to come first: a play-now animation left running would open the map over the garage when
    // it ended.
    stopLogoAnimation();
    playMenuSound(AudioType::UI_CLICK);
    // The garage can be opened from screens whose hide step does not touch this icon, so it is
    // turned off here.
    setShown(starterPackIconGO, false);
    switchTo(MenuState::CARSELECT);
    Kestrona::Analytics::Analytics::LogEvent("GarageButtonClicked", {{"menu", menu}});
}

// Returns to the screen the garage was opened from. It does not use switchTo(), which would
// overwrite prevMenuState with CARSELECT.
void MenuController::buttonGarageBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hideActiveScreen();
    Screens::call(Screens::garageCancelClicked, "garage");
    menuState = prevMenuState;
    displayActiveScreen();
}

void MenuController::buttonPlaynowClicked() {
    // Without a chosen car there is nothing to race with, so the garage opens instead, and the
    // event is logged under "playNow".
    if (data().lastSelectedCarModel().empty()) {
        buttonGarageClicked("playNow");
        return;
    }
    playMenuSound(AudioType::UI_PASSBY);
    stopLogoAnimation();
    // These icons go at once, while the container and the road camera stay until the animation has
    // ended.
    for (const auto* g : {&starterPackIconGO, &miniGameIconGO, &adFreeCar, &dailyLoginRewardButton})
        setShown(*g, false);
    playNowAnimationEnumerator = startRoutine(playNowAnimation(false));
}

void MenuController::OnButtonFreeRideClicked() {
    playMenuSound(AudioType::UI_CLICK);
    switchTo(MenuState::FREERIDE_MENU);
}

void MenuController::OnButtonPoliceClicked() {
    playMenuSound(AudioType::UI_CLICK);
    switchTo(MenuState::POLICE_MODE_MENU);
}

void MenuController::OnButtonOnlineRacesClicked() {
    playMenuSound(AudioType::UI_CLICK);
    switchTo(MenuState::ONLINE_RACES_MENU);
    // The game type is written both to the running application and to the player's data, so the
    // two must be changed together.
    ApplicationData::currentGameType = GameType::Multiplayer;
    data().setSelectedGameType(GameType::Multiplayer);
}

void MenuController::OnButtonGangsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    switchTo(MenuState::GANGS_MENU);
    // Gangs have no type of their own here; they are recorded as Racing.
    ApplicationData::currentGameType = GameType::Racing;
    data().setSelectedGameType(GameType::Racing);
}

void MenuController::OnButtonMissionsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    switchTo(MenuState::MISSIONS_MENU);
    ApplicationData::currentGameType = GameType::Missions;
    data().setSelectedGameType(GameType::Missions);
}

// Opens over the current screen and leaves menuState alone, so closing it needs no screen switch;
// the back key finds it in its overlay list.
void MenuController::OnButtonCustomRaceClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::customRace.display, "custom race");
}

void MenuController::OnButtonDailyRacesClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::dailyRaces.display, "daily races");
}

void MenuController::buttonSettingsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::settings.display, "settings");
}

void MenuController::buttonDailyBonusClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::displayDailyBonus, "daily-race streak");
}

void MenuController::buttonStarterPackClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::starterPack.display, "starter pack");
}

void MenuController::buttonPlayCenterClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::playCenter.display, "game-service panel");
}

// start() calls this as well when the player has no name, so the click sound is also heard then.
void MenuController::buttonProfileClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::profileEditor.display, "profile editor");
    // An opponent search would go on behind the editor, so it is cancelled here.
    if (MultiplayerConnection::isSearching)
        Screens::call(Screens::mapCancelSearchClicked, "map screen's search");
}

// The garage receives the model first, then the play button's path runs in full, including its
// turn to the garage when no car is recorded.
void MenuController::displaySelectedCarModelInGarage(const std::string& model) {
    Screens::call(Screens::displayCarModelInGarage, "garage", model);
    buttonPlaynowClicked();
}

void MenuController::showMainMenuUI() {
    setShown(containerGO, true);
    Screens::call(Screens::hideGarage, "garage");
}

// Changes only what is visible: menuState stays, so displayActiveScreen() can bring the same
// screen back.
void MenuController::hideAllUI() {
    if (SharedMenusController* bar = topBar()) bar->hide();
    setShown(containerGO, false);
}

void MenuController::forwardToRooms() {
    setShown(containerGO, false);
    // Puts the logo back at its resting place, fully transparent, so that no half-finished
    // animation shows when it is next turned on.
    if (engine::RectTransform* logo = logoRect.get()) logo->anchoredPosition = logoRectPos;
    if (engine::CanvasGroup* group = logoGroup.get()) group->alpha = 0;
    setShown(logoGO, false);
    setShown(starterPackIconGO, false);
}

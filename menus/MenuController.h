#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Camera;
class CanvasGroup;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine
class RoadCameraController;

// The menu scene's screens; CUSTOMIZE, MAIN_MENU and DAILY_RACES_MENU have no screen of their
// own, and the race sets INGAME.
enum class MenuState : int32_t {
    PLAYNOWSCREEN = 0,
    CARSELECT = 1,
    MODESELECT = 2,
    CUSTOMIZE = 3,
    INGAME = 4,
    MAIN_MENU = 5,
    GANGS_MENU = 6,
    FREERIDE_MENU = 7,
    ONLINE_RACES_MENU = 8,
    POLICE_MODE_MENU = 9,
    MISSIONS_MENU = 10,
    DAILY_RACES_MENU = 11,
};
template <>
struct EnumTraits<MenuState> {
    static constexpr std::array<EnumEntry<MenuState>, 12> entries{{{MenuState::PLAYNOWSCREEN, "PLAYNOWSCREEN"},
                                                                   {MenuState::CARSELECT, "CARSELECT"},
                                                                   {MenuState::MODESELECT, "MODESELECT"},
                                                                   {MenuState::CUSTOMIZE, "CUSTOMIZE"},
                                                                   {MenuState::INGAME, "INGAME"},
                                                                   {MenuState::MAIN_MENU, "MAIN_MENU"},
                                                                   {MenuState::GANGS_MENU, "GANGS_MENU"},
                                                                   {MenuState::FREERIDE_MENU, "FREERIDE_MENU"},
                                                                   {MenuState::ONLINE_RACES_MENU, "ONLINE_RACES_MENU"},
                                                                   {MenuState::POLICE_MODE_MENU, "POLICE_MODE_MENU"},
                                                                   {MenuState::MISSIONS_MENU, "MISSIONS_MENU"},
                                                                   {MenuState::DAILY_RACES_MENU, "DAILY_RACES_MENU"}}};
};

// A garage button of the scene with the name it reports to analytics.
struct GarageButton {
    engine::Handle<engine::Button> button;
    std::string menu;
    uint64_t clickHandler = 0;
    void readFields(engine::FieldReader& r);
};

// The screen switch of the menu scene and its main screen. Exactly one screen is current, named
// by menuState; a switch hides it, changes the state and shows the new one. The hardware back
// key closes the first open overlay, else runs the current screen's back action. The main screen
// shows the showroom bike, the logo, the navigation and offer buttons, forwards to another screen
// when a race asked for it, and runs the start-up popup queue one popup after another.
class MenuController final : public engine::Component {
public:
    using StartupActions = std::function<void()>;
    static constexpr int32_t kWatchAndEarnVideo = 4;
    static constexpr float kHomeAnimationSeconds = 0.4f;
    static constexpr float kPlayNowAnimationSeconds = 0.2f;

    static inline MenuState menuState = MenuState::PLAYNOWSCREEN;
    static inline MenuState prevMenuState = MenuState::PLAYNOWSCREEN;
    // The review popup was shown in this run.
    static inline bool didAskForReview = false;

    engine::Handle<engine::GameObject> roadCam;
    engine::Handle<RoadCameraController> roadCameraController;
    engine::Handle<engine::GameObject> containerGO;
    engine::Handle<engine::Camera> menuCamera;
    engine::Handle<engine::GameObject> starterPackIconGO;
    engine::Handle<engine::GameObject> miniGameIconGO;
    engine::Handle<engine::GameObject> adFreeCar;
    engine::Handle<engine::GameObject> watchAndEarnGO;
    engine::Handle<engine::Text> watchAndEarnReward;
    engine::Handle<engine::GameObject> logoGO;
    engine::Handle<engine::CanvasGroup> logoGroup;
    engine::Handle<engine::RectTransform> logoRect;
    engine::Handle<engine::GameObject> freeTicketGO;
    engine::Handle<engine::GameObject> gameOfferIconGO;
    engine::Handle<engine::RawImage> gameOfferImageGO;
    engine::Handle<engine::Text> gameOfferCoinsLabel;
    engine::Handle<engine::GameObject> rateIconGO;
    engine::Handle<engine::GameObject> rateIconCoinsGO;
    engine::Handle<engine::Text> rateIconCoinsLabel;
    engine::Handle<engine::GameObject> likeIconGO;
    engine::Handle<engine::GameObject> likeIconCoinsGO;
    engine::Handle<engine::Text> likeIconCoinsLabel;
    engine::Handle<engine::GameObject> onlinePanelGO;
    engine::Handle<engine::GameObject> searchOpponentButtonGO;
    engine::Handle<engine::GameObject> settingsButtonGO;
    engine::Handle<engine::GameObject> garageButtonGO;
    engine::Handle<engine::GameObject> backButtonGO;
    engine::Handle<engine::GameObject> dailyLoginRewardButton;
    engine::Handle<engine::Image> starterPackIcon;
    engine::Handle<engine::Image> questsIcon;
    // Buttons of the scene bound to the handlers below; the icons above that carry a Button are
    // bound as well. Mode buttons that the scene does not give stay unbound.
    engine::Handle<engine::Button> playNowButton;
    std::vector<GarageButton> garageButtons;
    engine::Handle<engine::Button> profileButton;
    engine::Handle<engine::Button> playCenterButton;
    engine::Handle<engine::Button> dailyBonusButton;
    engine::Handle<engine::Button> freeRideButton;
    engine::Handle<engine::Button> policeButton;
    engine::Handle<engine::Button> onlineRacesButton;
    engine::Handle<engine::Button> gangsButton;
    engine::Handle<engine::Button> missionsButton;
    engine::Handle<engine::Button> customRaceButton;
    engine::Handle<engine::Button> dailyRacesButton;
    // The game's page in the app store (configuration), opened by the new-version, review and
    // rate-us paths.
    std::string storePageLink;

    engine::RoutineHandle playNowAnimationEnumerator;
    std::deque<StartupActions> startupActions;
    engine::Vector2 logoRectPos;

    static MenuController* instance() { return _instance.get(); }
    static void resetStatics();

    // Screen switch.
    void displayActiveScreen();
    void hideActiveScreen();
    void buttonBackClicked();

    // Navigation.
    void buttonGarageClicked(const std::string& menu);
    void buttonGarageBackClicked();
    void buttonPlaynowClicked();
    void OnButtonFreeRideClicked();
    void OnButtonPoliceClicked();
    void OnButtonOnlineRacesClicked();
    void OnButtonGangsClicked();
    void OnButtonMissionsClicked();
    void OnButtonCustomRaceClicked();
    void OnButtonDailyRacesClicked();
    void buttonSettingsClicked();
    void buttonDailyBonusClicked();
    void buttonStarterPackClicked();
    void buttonPlayCenterClicked();
    void buttonProfileClicked();
    void displaySelectedCarModelInGarage(const std::string& model);
    void showMainMenuUI();
    void hideAllUI();
    void forwardToRooms();

    // Start-up queue.
    static void executeNextStartupAction();
    void checkNewVersion();
    void checkHighlights();
    bool checkIfReviewShouldBeAsked();
    bool checkIfDailyLoginBonusShouldBeDisplayed();
    bool checkIfDailyBonusShouldBeDisplayed();
    void askForReview();

    // Offer icons and main-screen offers.
    void displayNextOfferIcon();
    void offersChanged();
    void displayStarterPackIcon();
    void displayFreeTicketBadge();
    void buttonGameOfferClicked();
    void buttonRateUsClicked();
    void buttonLikeClicked();
    void buttonWatchAndEarnClicked();
    void RwardCoin(bool isTrue);
    void buttonDailyLoginRewardsClicked();
    void buttonBonusGameClicked();
    // The case wheel closed: the main menu's missions button takes taps again.
    void caseWheelClosed();
    void adCarBtn();
    void EnableWatchAndEarndButton(bool result);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void switchTo(MenuState target);
    void ordinaryStart();
    void displayMainScreen();
    void hideMainScreen();
    void stopLogoAnimation();
    void openStorePage();
    void bindButtons(bool bind);
    void fillHooks();
    engine::Routine homeAnimation();
    engine::Routine playNowAnimation(bool goToGarage);
    engine::Routine startupRunner();

    PendingRequests videos_{"MenuController", "the main screen's"};
    int32_t shownWatchAndEarnReward_ = 0;
    int32_t videoReward_ = 0;
    bool buttonsBound_ = false;
    std::vector<std::pair<engine::Handle<engine::Button>, engine::Event<>::Id>> modeHandlers_;
    static inline const MenuController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<MenuController> _instance;
};

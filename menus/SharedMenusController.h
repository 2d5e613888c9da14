#pragma once
#include <vector>

#include "menus/MenuScreens.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class ParticleSystem;
class Text;
}  // namespace engine

// The menu scene's top bar: the player's name, photo and flag, the coin and ticket balances, the XP
// level with its progress bar and the VIP badge. It follows the data store's change events and
// counts a changed balance or level over one second with a colour pulse. Its balances and badge
// open the store. It also switches the roots of the menu's button groups.
class SharedMenusController final : public engine::Component {
public:
    static inline float coinChangeAnimationDuration = 1;
    static inline float ticketChangeAnimationDuration = 1;
    static inline float levelChangeAnimationDuration = 1;

    engine::Handle<engine::GameObject> containerGO;
    engine::Handle<engine::Text> usernameLabel;
    engine::Handle<engine::Image> userPicture;
    engine::Handle<engine::Image> userFlag;
    engine::Handle<engine::Text> coinsLabel;
    engine::Handle<engine::Text> ticketsLabel;
    engine::Handle<engine::Text> levelLabel;
    engine::Handle<engine::Image> levelBar;
    engine::Handle<engine::Image> levelGlow;
    engine::Handle<engine::Image> vipLevel;
    engine::Handle<engine::GameObject> mainMenu;
    engine::Handle<engine::GameObject> gangsMenu;
    engine::Handle<engine::GameObject> freeRideMenu;
    engine::Handle<engine::GameObject> onlineRacesMenu;
    engine::Handle<engine::GameObject> policeModeMenu;
    engine::Handle<engine::GameObject> maps;
    engine::Handle<engine::GameObject> carArea;
    engine::Handle<engine::ParticleSystem> coinParticles;
    engine::Handle<engine::ParticleSystem> ticketParticles;
    // One badge per VIP level, 0 to the highest.
    std::vector<engine::ResourcePath> vipIcons;
    engine::Handle<engine::Button> coinButton;
    engine::Handle<engine::Button> ticketButton;
    engine::Handle<engine::Button> vipButton;

    // What the bar shows now, where the next count-up starts from; -1 before the first frame.
    int32_t oldCoins = -1;
    int32_t oldTickets = -1;
    float oldLevel = -1;

    static SharedMenusController* instance() { return _instance.get(); }
    static void resetStatics();

    void display();
    void hide();
    void DisplayMainMenu();
    void HideMainMenu();
    void DisplayMaps();
    void HideMaps();
    void DisplayGangsMenu();
    void HideGangsMenu();
    void DisplayFreeRideMenu();
    void HideFreeRideMenu();
    void DisplayOnlineRacesMenu();
    void HideOnlineRacesMenu();
    void DisplayPoliceModeMenu();
    void HidePoliceModeMenu();
    void displayCarArea();
    void hideCarArea();
    void ShowCenterUI();

    void updateCoins();
    void updateTickets();
    void updateLevel();
    void updateVipLevel();
    void updateUserInfo();

    void buttonCoinClicked();
    void buttonTicketClicked();
    void buttonVipLevelClicked();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    engine::Routine coinCountUp();
    engine::Routine ticketCountUp();
    engine::Routine levelCountUp();
    void openStore(StoreTypes page);

    static inline engine::InstanceSlot<SharedMenusController> _instance;
};

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Enums.h"
#include "online_ui/SeasonPanel.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

struct GameData;
struct MultiPlayerGameType;
namespace engine {
class Button;
class Image;
class Toggle;
}  // namespace engine

// The online lobby: one room card per online map (Village, Desert, Winter, City) with its name,
// players online, race length and bet, three of them locked below a player level; a picked room
// is searched for an opponent, and a match found starts the online race on that room's map. Its
// season panel counts the current map's wins and pays the season's tiers.
class OnlineRacesController final : public engine::Component {
public:
    static constexpr float kRaceStartDelay = 2;
    static constexpr int32_t kCoachFirstRaceFromMap = 16;
    static constexpr int32_t kCoachOnlineRoom = 20;

    engine::Handle<engine::GameObject> container;
    // Village, Desert, Winter, City; each toggle's parent is named after its map.
    std::vector<engine::Handle<engine::Toggle>> mapButtons;
    engine::Handle<engine::GameObject> searchingGO;
    engine::Handle<engine::GameObject> buttonSearchOpponentGO;
    engine::Handle<engine::Button> findButton;
    engine::Handle<engine::Button> backButton;
    engine::Handle<engine::Image> buttonSearch;
    engine::Handle<engine::Image> firstRoomBG;
    engine::ResourcePath buttonRed;
    engine::ResourcePath buttonGray;
    SeasonPanel season;

    int32_t dessertUnlockLevel = 8;
    int32_t winterUnlockLevel = 17;
    int32_t cityUnlockLevel = 13;
    LevelType lastSelectedMap = LevelType::Village;

    static OnlineRacesController* instance() { return _instance.get(); }
    static bool isOpen();
    static void resetStatics();

    void display();
    void hide();
    void OnRoomButtonClicked(engine::GameObject* buttonMap);
    void buttonFindClicked();
    void cancelFindOpponent();
    void OnButtonBackClicked();
    void onMultiPlayerGameReady(std::shared_ptr<GameData> gameData);
    void onMultiPlayerGameNotFound();
    void onMultiPlayerSettingsReceived() {}
    void startMultiPlayerGame();
    void loadSceneDelayed();
    void activateRoomGOAndDisableFlag();
    void SetMenuButtonState(engine::GameObject* button, bool state, int32_t lockLevel);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void setUpRooms();
    static const MultiPlayerGameType* roomOf(LevelType map);
    engine::Routine coach(int32_t trainingType, engine::Handle<engine::Image> target, float size, float time);
    void fillRoom(engine::GameObject* button, const MultiPlayerGameType& room);
    // The find button as it reads while a search runs or not, with the menu's garage and back buttons.
    void showSearchButton(bool searching);

    bool started_ = false;
    bool subscribed_ = false;
    std::vector<std::function<void()>> unbind_;
    static inline const OnlineRacesController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<OnlineRacesController> _instance;
};

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "menus/LevelData.h"
#include "menus/MapRules.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Image;
class Material;
class RectTransform;
class ScrollView;
class Slider;
class Text;
class Toggle;
}  // namespace engine
struct GameData;
struct MultiPlayerGameType;
struct RaceData;
struct RacerData;

// The map screen: one map at a time as a wide picture in a horizontal scroll view, with its race
// points and online room points, the mode toggles at the picture's left end, and the info panel
// of the chosen mode, race, time of day or room. From here the player starts career and daily
// races, the game types of the time-of-day panel and the map's online race.
class MapController final : public engine::Component {
public:
    // Frame: the maps, the scroll view and the buttons that choose a map.
    engine::Handle<engine::GameObject> containerGO;
    std::vector<LevelData> levels;
    engine::Handle<engine::ScrollView> mapScroll;
    engine::Handle<engine::Image> mapImage;
    engine::Handle<engine::Text> mapTitle;
    engine::Handle<engine::GameObject> iconsContainer;
    // Toggles named after their map's LevelType.
    std::vector<engine::Handle<engine::Toggle>> mapButtons;
    engine::Handle<engine::Button> backButton;

    // Mode toggles and their panels.
    engine::Handle<engine::Toggle> racesToggle;
    engine::Handle<engine::Toggle> missionsToggle;
    engine::Handle<engine::Toggle> policeToggle;
    engine::Handle<engine::Toggle> customizableToggle;
    engine::Handle<engine::Toggle> onlineToggle;
    engine::Handle<engine::Toggle> dailyToggle;
    engine::Handle<engine::GameObject> racesContainer;
    engine::Handle<engine::GameObject> weathersContainer;
    engine::Handle<engine::GameObject> customizableContainer;
    engine::Handle<engine::GameObject> onlineContainer;
    engine::Handle<engine::GameObject> dailyContainer;
    engine::Handle<engine::GameObject> raceInfoContainer;
    engine::Handle<engine::GameObject> roomInfoContainer;
    engine::Handle<engine::Text> weatherTitle;
    engine::Handle<engine::Text> weatherComment;
    engine::Handle<engine::Text> customizableVipLock;
    engine::Handle<engine::GameObject> mapRaceButton;
    engine::Handle<engine::GameObject> mapPlayButton;
    engine::Handle<engine::Button> vipButton;
    engine::Handle<engine::Button> tryCustomizableButton;
    engine::Handle<engine::Button> dailyRaceButton;

    // Race points, the race list header and the race info.
    engine::Handle<engine::RectTransform> mapRing;
    engine::Handle<engine::Image> mapBossPhoto;
    engine::Handle<engine::Image> mapBossBg;
    engine::Handle<engine::Slider> mapRacesProgress;
    engine::Handle<engine::GameObject> mapGarageButton;
    engine::Handle<engine::GameObject> mapGarageUpgrade;
    engine::Handle<engine::Image> racesBossPhoto;
    engine::Handle<engine::Image> racesBossBg;
    engine::Handle<engine::Text> racesTitle;
    engine::Handle<engine::Text> racesProgress;
    engine::Handle<engine::Image> onlineBg;
    engine::Handle<engine::Image> raceIcon;
    engine::Handle<engine::Image> raceIconBg;
    engine::Handle<engine::Text> raceMode;
    engine::Handle<engine::Text> raceComment;
    std::vector<engine::Handle<engine::Image>> racerBg;
    std::vector<engine::Handle<engine::Image>> racerPhoto;
    engine::Handle<engine::Text> bossName;
    engine::Handle<engine::Image> bossBg;
    engine::Handle<engine::Image> bossPhoto;
    engine::Handle<engine::Image> bossStars;
    engine::Handle<engine::GameObject> timedBg;
    engine::Handle<engine::Text> timedLabel;
    engine::Handle<engine::Slider> difficultyBar;
    engine::Handle<engine::Text> distanceLabel;
    engine::Handle<engine::Text> distance;
    engine::Handle<engine::Text> prizeCoin;
    engine::Handle<engine::Text> bonusComment;
    engine::Handle<engine::Text> bonusCoin;
    engine::Handle<engine::GameObject> raceLocked;
    engine::Handle<engine::GameObject> raceDone;
    engine::Handle<engine::GameObject> raceButton;
    engine::Handle<engine::Image> raceButtonBg;
    engine::ResourcePath raceNormalSprite;
    engine::ResourcePath raceNoNitroSprite;
    engine::ResourcePath raceNoTrafficSprite;
    engine::ResourcePath raceNoCrashSprite;
    engine::ResourcePath raceTimedSprite;
    engine::ResourcePath raceEliminationSprite;
    engine::ResourcePath raceBossSprite;
    engine::ResourcePath buttonRedSprite;
    engine::ResourcePath buttonYellowSprite;

    // Times of day.
    std::vector<WeatherUI> weathers;
    engine::Handle<engine::GameObject> weatherBuyButton;
    engine::Handle<engine::GameObject> weatherNextButton;
    engine::ResourcePath weatherScoreSprite;
    engine::ResourcePath weatherCoinSprite;
    std::shared_ptr<engine::Material> desaturatedLevelMaterial;

    // The map's online room.
    engine::Handle<engine::GameObject> roomGO;
    engine::Handle<engine::GameObject> searchingGO;
    engine::Handle<engine::GameObject> roomLockGO;
    engine::Handle<engine::GameObject> vipLockGO;
    engine::Handle<engine::GameObject> findButtonGO;
    engine::Handle<engine::Button> cancelSearchButton;
    engine::Handle<engine::Text> roomTitle;
    engine::Handle<engine::Text> roomOnline;
    engine::Handle<engine::Text> roomPrize;
    engine::Handle<engine::Text> roomDistance;

    // God-mode offer and reward box.
    engine::Handle<engine::GameObject> GameSecondsBox;
    engine::Handle<engine::Button> gameSecondsFreeButton;
    engine::Handle<engine::Button> gameSecondsVideoButton;
    engine::Handle<engine::Button> gameSecondsPlainButton;
    engine::ResourcePath raceBox;
    engine::Handle<engine::GameObject> dailyRewardBox;
    engine::Handle<engine::Text> rewardText;
    engine::Handle<engine::Button> rewardVideoButton;
    engine::Handle<engine::Button> rewardCloseButton;

    // Working state.
    LevelType currentMap = LevelType::Village;
    int32_t currentMapId = 0;
    float mapScrollPos = -1;  // -1: no scroll under way
    bool isInit = false;
    // The preference key of the reward box being offered.
    std::string name;
    MapRules::UnlockLevels unlock;

    static constexpr float kScrollSpeed = 5;
    static constexpr float kRaceStartDelay = 2;
    static constexpr int32_t kGodModeLevel = 5;
    static constexpr int32_t kGodModeVideo = 9;
    static constexpr int32_t kRewardBoxVideo = 11;
    static constexpr const char* kRewardBoxTag = "dailyRewardBox";

    static MapController* instance() { return _instance.get(); }
    static void resetStatics();

    // Frame.
    void display(bool gotoRaces);
    void hide();
    bool isOpen() const;
    void Init();
    void showCurrentMap();
    void setCurrentMapId(LevelType map);
    void getCurrentMapId();
    void buttonMapClicked(engine::Toggle* button);
    void buttonBackClicked();
    void scrollToRaceList();
    void scrollToRacePoint(engine::GameObject* point);
    void scrollBeginDrag();
    void getLevelSelections(LevelType level);
    LevelData* levelFromType(LevelType type);
    static std::optional<LevelType> levelTypeFromName(const std::string& name);
    static std::optional<WeatherType> weatherTypeFromName(const std::string& name);
    static std::optional<GameType> gameTypeFromName(const std::string& name);

    // Mode toggles.
    void SetGameModeState(engine::Toggle* toggle, bool state, int32_t lockLevel);
    void buttonModeClicked(engine::Toggle* toggle);
    void showModeInfo(const std::string& mode);
    void hideAllModeInfo();
    void buttonModeLockClicked(engine::GameObject* lock);
    void scrollToModes(bool comeBack);
    void updateVipLockLabel();
    void vipLevelChanged();
    void goToVIPPanel();
    void tryCustomizableMode();

    // Race points, race info and race start.
    void refreshMapRaces();
    void buttonRaceClicked(engine::GameObject* point);
    void buttonGoRaceList();
    void setCurrentRaceInfo();
    static std::string timeToString(float seconds) { return MapRules::timeToString(seconds); }
    void gotoRace();
    void gotoDailyRace();
    void gotoGame();
    void hideMenu(bool isRace);
    void loadSceneDelayed();

    // Times of day.
    void updateWeathers();
    void buttonWeatherClicked(engine::Toggle* toggle);
    void buttonBuyWeather();
    LevelWeatherData* weatherForLevel(WeatherType type);

    // Online room.
    void buttonMultiplayerClicked();
    void buttonRoomClicked(engine::GameObject* point);
    void buttonGoRoomList();
    void updateMultiPlayerRoom();
    void setCurrentRoomInfo();
    void buttonFindClicked();
    void buttonCancelSearchClicked();
    void cancelFindOpponent();
    void onMultiPlayerGameReady(std::shared_ptr<GameData> game);
    void onMultiPlayerGameNotFound();
    void onMultiPlayerSettingsReceived();
    void startMultiPlayerGame();
    void activateRoomGOAndDisableFlag();

    // God mode and reward box.
    int32_t isGodMod() const;
    void setIsGodMod(int32_t value);
    void openGameSeconds();
    void fristGodMod();
    void showGameSecondsAD();
    void godMod(bool watched);
    void dailyRewardBoxOpen(engine::GameObject* box);
    void dailyRewardBoxADBtn();
    void dailyRewardBoxAD(bool watched);
    void dailyRewardBoxhide();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void languageChanged(const std::string& code);
    // Puts the choice of the map buttons back on the shown map, quietly.
    void restoreMapButton(engine::Toggle* tapped);
    // The point of the shown map's container with that name, or none.
    engine::GameObject* pointNamed(const std::string& pointName) const;
    engine::GameObject* shownPoints() const;
    RacerData* bossOf(const RaceData& race, const Maps& map) const;
    void drawRacePoint(engine::GameObject* point, const Maps& map);
    void drawRoomPoint(engine::GameObject* point, const Maps& map);
    void placeRewardBox(engine::GameObject* point, const std::string& key);
    void drawBossHeader(const RaceData& race, const Maps& map, engine::GameObject* point);
    void fillRacers(const RaceData& race, const Maps& map);
    void askRaceCoaches(const RaceData& race, const Maps& map);
    // The race point's icon for the mode; a boss race has its own only where `withBoss`.
    const engine::ResourcePath& raceModeSprite(RaceMode mode, bool withBoss) const;
    // Leaves the menus for the race scene: the loading overlay (the versus screen for a career
    // race), the stored and current game type and a one-way road, then the scene after `delay`.
    void leaveForRace(GameType type, bool versus, float delay);
    void selectRoom(std::optional<int32_t> index);
    void setModeLocks();
    void runAdvance(bool& jump);
    void coach(int32_t type, engine::GameObject* target, float radius, bool right);
    void bindWidgets();
    void unbindWidgets();
    template <typename W, typename F>
    void bind(W* widget, F&& handler);

    std::vector<std::function<void()>> unbind_;
    bool subscribed_ = false;
    // The god-mode and reward-box videos still waited for.
    PendingRequests videos_{"MapController", "the map's"};
    static inline const MapController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<MapController> _instance;
};

// Shows the free first use or the video button of the god-mode offer each time it opens.
class GodModBox final : public engine::Component {
public:
    engine::Handle<engine::GameObject> fristBtn;
    engine::Handle<engine::GameObject> AdBtn;

    void onEnable() override;
    void readFields(engine::FieldReader& r) override;
};

#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "platform/Culture.h"
#include "platform/Event.h"
#include "platform/Object.h"

namespace engine {
class FieldReader;
}
struct GameSnapshotData;

// The player's persistent state. Every value lives in the preference store under its key of
// core/PlayerKeys.h; only the balances, the XP level, the VIP points, a few timers and ids and
// the settings stay in memory after their first read. Every setter writes through at once and
// raises its change event after the value is kept and stored.
class DataController final : public engine::Component {
public:
    using coinChangedDelegate = std::function<void()>;
    using ticketsChangedDelegate = std::function<void()>;
    using levelChangedDelegate = std::function<void()>;
    using vipLevelChangedDelegate = std::function<void()>;
    using sfxVolumeChangedDelegate = std::function<void(float newVolume)>;
    using musicVolumeChangedDelegate = std::function<void(float newVolume)>;
    using sensitivityChangedDelegate = std::function<void(float newSensitivity)>;
    using controlChangedDelegate = std::function<void()>;
    using accelerationChangedDelegate = std::function<void()>;
    using cameraChangedDelegate = std::function<void()>;
    using speedUnitChangedDelegate = std::function<void(bool newUnit)>;
    using playerNameChangedDelegate = std::function<void()>;
    using playerAvatarChangedDelegate = std::function<void()>;
    using qualityChangedDelegate = std::function<void(int32_t newQuality)>;
    using carChangedHandler = std::function<void(const std::string& carModel)>;

private:
    // The event type whose handlers have the given delegate type, so the two cannot drift apart.
    template <typename Delegate>
    struct EventFor;
    template <typename... A>
    struct EventFor<std::function<void(A...)>> {
        using type = engine::Event<A...>;
    };
    template <typename Delegate>
    using EventOf = typename EventFor<Delegate>::type;

public:
    static inline EventOf<coinChangedDelegate> coinsChanged;
    static inline EventOf<ticketsChangedDelegate> ticketsChanged;
    static inline EventOf<levelChangedDelegate> levelChanged;
    static inline EventOf<vipLevelChangedDelegate> vipLevelChanged;
    static inline EventOf<sfxVolumeChangedDelegate> sfxVolumeChanged;
    static inline EventOf<musicVolumeChangedDelegate> musicVolumeChanged;
    static inline EventOf<sensitivityChangedDelegate> sensitivityChanged;
    static inline EventOf<controlChangedDelegate> controlChanged;
    static inline EventOf<accelerationChangedDelegate> accelerationChanged;
    static inline EventOf<cameraChangedDelegate> cameraChanged;
    static inline EventOf<speedUnitChangedDelegate> speedUnitChanged;
    static inline EventOf<playerNameChangedDelegate> playerNameChanged;
    // Subscribed to by the menu top bar; no setter of this edition raises it.
    static inline EventOf<playerAvatarChangedDelegate> playerAvatarChanged;
    static inline EventOf<qualityChangedDelegate> qualityChanged;
    static inline EventOf<carChangedHandler> carChanged;

    // VIP point thresholds of VIP levels 1 to 5, ascending; the scene data may give others.
    static constexpr std::array<int32_t, 5> kDefaultVipLevelPoints{10, 50, 100, 250, 500};
    std::array<int32_t, 5> vipLevelPoints = kDefaultVipLevelPoints;

    // Seams, each defaulting to the game's own behaviour, so tests of other screens can pin a
    // VIP level, a rental or the game-service reports without staging what leads to them.
    // The VIP level from the points and thresholds; the lock and ad-free reads go through it.
    using VipLevelFormula = std::function<int32_t(int32_t vipPoints, const std::array<int32_t, 5>& thresholds)>;
    static int32_t thresholdVipLevel(int32_t vipPoints, const std::array<int32_t, 5>& thresholds);
    static inline VipLevelFormula vipLevelFormula = thresholdVipLevel;
    // Whole hours of free rental left for a bike; unset, the stored rental end decides.
    static inline std::function<int32_t(const std::string& carModel)> freeCarHoursLeft;
    // Called after "wins" is stored, and after a bike's purchase flag is stored as true.
    static void reportWins(int32_t wins);
    static void reportCarPurchase(const std::string& carModel);
    static inline std::function<void(int32_t wins)> onWinsWritten = reportWins;
    static inline std::function<void(const std::string& carModel)> onCarPurchased = reportCarPurchase;

    // The game service as the reports see it: IsSignedIn and IncrementEvent of KestronaTools::PGS
    // (set by the services layer, services/PlayerDataServices.cpp) unless a test swaps in a fake.
    struct GameService {
        std::function<bool()> IsSignedIn;
        std::function<void(const std::string& eventId, int32_t steps)> IncrementEvent;
    };
    static GameService& gameService();
    static void setGameService(GameService service);
    // The achievement queue and the A/B test groups, which live in the services layer above;
    // it fills these when it is linked. Unset, nothing is queued and every group is 0.
    struct ServiceHooks {
        std::function<void(const std::string& achievementId)> prepareAchievementForUnlock;
        std::function<void()> unlockPendingAchievements;
        std::function<int32_t(const std::string& testName)> groupForABTest;
    };
    static ServiceHooks& serviceHooks();
    // Game-service configuration: the achievements and events fed by wins and bike purchases.
    struct GameServiceIds {
        std::string threeWinsAchievement = "achievement_three_wins";
        std::string tenWinsAchievement = "achievement_ten_wins";
        std::string thirtyWinsAchievement = "achievement_thirty_wins";
        std::string threeBikesAchievement = "achievement_three_bikes";
        std::string fiveBikesAchievement = "achievement_five_bikes";
        std::string eightBikesAchievement = "achievement_eight_bikes";
        std::string winsEvent = "event_wins";
        std::string bikePurchaseEvent = "event_bike_purchase";
    };
    static GameServiceIds gameServiceIds;

    // The coin log keeps the latest changes only.
    static constexpr size_t kMaxStoredTransactions = 30;

    DataController() = default;

    // The store object: the one registered, else the first found in the loaded scenes, else a
    // new one that survives scene loads, so headless tools and tests always have a store.
    static DataController* instance();
    // Forgets every kept value (class-wide ones too) and reads the install time again, as a
    // freshly created store does; for tests after swapping the preference store. The scene's
    // VIP thresholds are data, not a cache, and stay.
    static void resetInstance();

    void awake() override;
    void readFields(engine::FieldReader& r) override;

    // Replaces the whole player state by a cloud snapshot: every key of the preference store is
    // deleted except what the player paid for and the record does not carry (core/PaidForValues.h),
    // and the record's fields are written back, in one transaction of the store; the current race
    // selection returns to Village, Day, Racing and Oneway. The record is checked whole first
    // against the ranges and forms of its values; a record that fails is rejected with one log line
    // and nothing changes. Entries the loaded catalogues do not know (a bike, a race past the map's
    // races, a bonus of such a race) are dropped, each with a line. The events are raised once the
    // store and the kept values agree. Answers whether the state was replaced.
    bool LoadGame(const GameSnapshotData& snapshotData);
    // Resets the game in one transaction of the store: every key is deleted except the offer
    // flags, the completed app offers, the push ids, the server identity, the VIP points, the
    // effective custom-race lock and the first-launch version, which are written back. Raises no
    // event.
    void clearAll();

    // The local time stamp: seconds from 1970-01-01 00:00 to the local date and time read as UTC.
    static int32_t currentTimestamp();

    // Currency, level, VIP and records. Coins change only through the coin operations.
    int32_t coins();
    // Each keeps and stores the new balance, raises coinsChanged, then logs the signed change;
    // the answer is the new balance. A sum beyond the int range stops at its end.
    int32_t addCoins(int32_t coin, CoinTransactionType coinType);
    int32_t removeCoins(int32_t coin, CoinTransactionType coinType);
    // Appends to the JSON log under "cointransactions", oldest entries dropped past 30.
    void storeCoinTransaction(int32_t coin, CoinTransactionType coinType);
    int32_t tickets();
    void setTickets(int32_t value);
    float level();
    void setLevel(float value);
    int32_t playerLevel();
    float xpPercent();
    // XP in 32-bit float, as the level is stored: a level spans (whole part x 10)^2 + 100 points
    // and its fraction is the share already earned.
    static int32_t getMaxXpForLevel(float lvl);
    static int32_t getXpForLevel(float lvl);
    int32_t playerXP();
    void addXP(int32_t xp);
    int32_t vipPoint();
    void setVipPoint(int32_t value);
    int32_t playerVipLevel();
    // Raises vipLevelChanged only when the VIP level rose.
    void addVipPoint(int32_t vp);
    // The VIP bar, 0 to 1: five equal parts, one per threshold step.
    float getVipProgress();
    int32_t wins() const { return PlayerKeys::read(PlayerKeys::wins); }
    void setWins(int32_t value);
    int32_t highscore() const { return PlayerKeys::read(PlayerKeys::highscore); }
    void setHighscore(int32_t value);
    int32_t highscoreForSpeed() const { return PlayerKeys::read(PlayerKeys::highscoreForSpeed); }
    void setHighscoreForSpeed(int32_t value);
    float highscoreForMaxDistance() const { return PlayerKeys::read(PlayerKeys::highscoreForMaxDistance); }
    void setHighscoreForMaxDistance(float value);
    int32_t currentMissionId() const { return PlayerKeys::read(PlayerKeys::currentMissionId); }
    void setCurrentMissionId(int32_t v) { PlayerKeys::write(PlayerKeys::currentMissionId, v); }
    std::string latestCointransactions() const { return PlayerKeys::read(PlayerKeys::coinTransactions); }
    int32_t miniGameSpinCount() const { return PlayerKeys::read(PlayerKeys::miniGameSpinCount); }
    void setMiniGameSpinCount(int32_t v) { PlayerKeys::write(PlayerKeys::miniGameSpinCount, v); }

    // Selections.
    LevelType selectedLevel() const { return PlayerKeys::read(PlayerKeys::selectedLevel); }
    void setSelectedLevel(LevelType v) { PlayerKeys::write(PlayerKeys::selectedLevel, v); }
    GameType selectedGameType() const { return PlayerKeys::read(PlayerKeys::selectedGameType); }
    void setSelectedGameType(GameType v) { PlayerKeys::write(PlayerKeys::selectedGameType, v); }
    LaneType selectedLaneType() const { return PlayerKeys::read(PlayerKeys::selectedLaneType); }
    void setSelectedLaneType(LaneType v) { PlayerKeys::write(PlayerKeys::selectedLaneType, v); }
    std::string lastSelectedCarModel() const { return PlayerKeys::read(PlayerKeys::lastSelectedCarModel); }
    void setLastSelectedCarModel(const std::string& model);

    // Custom race set-up.
    bool customizableModeIsRacing() const { return PlayerKeys::read(PlayerKeys::customizableModeIsRacing); }
    void setCustomizableModeIsRacing(bool v) { PlayerKeys::write(PlayerKeys::customizableModeIsRacing, v); }
    std::string customizableModeWeatherMode() const {
        return PlayerKeys::read(PlayerKeys::customizableModeWeatherMode);
    }
    void setCustomizableModeWeatherMode(const std::string& v) {
        PlayerKeys::write(PlayerKeys::customizableModeWeatherMode, v);
    }
    float customizableModeTrafficRate() const { return PlayerKeys::read(PlayerKeys::customizableModeTrafficRate); }
    void setCustomizableModeTrafficRate(float v) { PlayerKeys::write(PlayerKeys::customizableModeTrafficRate, v); }
    float customizableModeTrafficSpeed() const { return PlayerKeys::read(PlayerKeys::customizableModeTrafficSpeed); }
    void setCustomizableModeTrafficSpeed(float v) { PlayerKeys::write(PlayerKeys::customizableModeTrafficSpeed, v); }
    float customizableModeTrafficMobility() const {
        return PlayerKeys::read(PlayerKeys::customizableModeTrafficMobility);
    }
    void setCustomizableModeTrafficMobility(float v) {
        PlayerKeys::write(PlayerKeys::customizableModeTrafficMobility, v);
    }
    float customizableModePoliceRate() const { return PlayerKeys::read(PlayerKeys::customizableModePoliceRate); }
    void setCustomizableModePoliceRate(float v) { PlayerKeys::write(PlayerKeys::customizableModePoliceRate, v); }
    RaceMode customizableModeRaceMode() const { return PlayerKeys::read(PlayerKeys::customizableModeRaceMode); }
    void setCustomizableModeRaceMode(RaceMode v) { PlayerKeys::write(PlayerKeys::customizableModeRaceMode, v); }
    float customizableModeRaceDifficulty() const {
        return PlayerKeys::read(PlayerKeys::customizableModeRaceDifficulty);
    }
    void setCustomizableModeRaceDifficulty(float v) {
        PlayerKeys::write(PlayerKeys::customizableModeRaceDifficulty, v);
    }
    float customizableModeRaceDistance() const { return PlayerKeys::read(PlayerKeys::customizableModeRaceDistance); }
    void setCustomizableModeRaceDistance(float v) { PlayerKeys::write(PlayerKeys::customizableModeRaceDistance, v); }
    float customizableModeRacerCount() const { return PlayerKeys::read(PlayerKeys::customizableModeRacerCount); }
    void setCustomizableModeRacerCount(float v) { PlayerKeys::write(PlayerKeys::customizableModeRacerCount, v); }
    float customizableModeRaceTime() const { return PlayerKeys::read(PlayerKeys::customizableModeRaceTime); }
    void setCustomizableModeRaceTime(float v) { PlayerKeys::write(PlayerKeys::customizableModeRaceTime, v); }
    // Reads locked only below VIP level 5; the write stores the flag itself.
    bool customizableModeLocked();
    void setCustomizableModeLocked(bool v) { PlayerKeys::write(PlayerKeys::customizableModeLocked, v); }
    bool customizableModeTried() const { return PlayerKeys::read(PlayerKeys::customizableModeTried); }
    void setCustomizableModeTried(bool v) { PlayerKeys::write(PlayerKeys::customizableModeTried, v); }

    // Settings.
    ControlMode controlMode() const { return PlayerKeys::read(PlayerKeys::controlMode); }
    void setControlMode(ControlMode value);
    AccelerationMode accelerationMode() const { return PlayerKeys::read(PlayerKeys::accelerationMode); }
    void setAccelerationMode(AccelerationMode value);
    CameraMode cameraMode();
    void setCameraMode(CameraMode value);
    int32_t qualityLevel();
    void setQualityLevel(int32_t value);
    bool trafficDirRight();
    void setTrafficDirRight(bool value);
    bool speedUnitKMH();
    void setSpeedUnitKMH(bool value);
    float sfxVolume();
    void setSfxVolume(float value);
    float musicVolume();
    void setMusicVolume(float value);
    float sensitivity();
    void setSensitivity(float value);

    // Identity, account and device.
    std::string playerName() const { return PlayerKeys::read(PlayerKeys::playerName); }
    void setPlayerName(const std::string& name);
    std::string playerCountry() const { return PlayerKeys::read(PlayerKeys::playerCountry); }
    void setPlayerCountry(const std::string& v) { PlayerKeys::write(PlayerKeys::playerCountry, v); }
    int32_t user_id() const { return PlayerKeys::read(PlayerKeys::userId); }
    void setUser_id(int32_t v) { PlayerKeys::write(PlayerKeys::userId, v); }
    // The game-server password: protected storage only, never in the log.
    std::string pass() const { return PlayerKeys::read(PlayerKeys::pass); }
    void setPass(const std::string& v) { PlayerKeys::write(PlayerKeys::pass, v); }
    bool contactsSynced() const { return PlayerKeys::read(PlayerKeys::contactsSynced); }
    void setContactsSynced(bool v) { PlayerKeys::write(PlayerKeys::contactsSynced, v); }
    std::string referrer() const { return PlayerKeys::read(PlayerKeys::referrer); }
    void setReferrer(const std::string& v) { PlayerKeys::write(PlayerKeys::referrer, v); }
    std::string pushToken();
    void setPushToken(const std::string& value);
    int32_t pushID1() { return pushID(0); }
    int32_t pushID2() { return pushID(1); }
    int32_t pushID3() { return pushID(2); }
    int32_t pushID4() { return pushID(3); }
    int32_t pushID5() { return pushID(4); }
    void setPushID1(int32_t v) { setPushID(0, v); }
    void setPushID2(int32_t v) { setPushID(1, v); }
    void setPushID3(int32_t v) { setPushID(2, v); }
    void setPushID4(int32_t v) { setPushID(3, v); }
    void setPushID5(int32_t v) { setPushID(4, v); }
    // 32 lower-case hex digits, made on first use and stored.
    static std::string deviceUniqueIdentifier();
    bool rejectedSignIn() const { return PlayerKeys::read(PlayerKeys::rejectedSignIn); }
    void setRejectedSignIn(bool v) { PlayerKeys::write(PlayerKeys::rejectedSignIn, v); }
    // Reads true at any VIP level above 0; the write stores the flag itself.
    bool adFree();
    void setAdFree(bool v) { PlayerKeys::write(PlayerKeys::adFree, v); }

    // Per bike. A bike counts as owned while bought or rented.
    bool isCarPurchased(const std::string& carModel);
    void setCarPurchased(const std::string& carModel, bool isPurchased);
    void setCarFreeUntil(const std::string& carModel, int32_t untilTimeStamp);
    // Rental time left, rounded up to whole hours; an ended rental's key is deleted.
    int32_t hoursLeftForFreeCar(const std::string& carModel);
    // Owned bikes of the catalogue: free, bought and rented.
    int32_t getPurchasedCarCount();
    int32_t getMaxSpeedUpgradeLevelForCar(const std::string& carModel) const;
    void increaseMaxSpeedUpgradeLevel(const std::string& carModel);
    int32_t getBrakingUpgradeLevelForCar(const std::string& carModel) const;
    void increaseBrakingSpeedUpgradeLevel(const std::string& carModel);
    int32_t getHandlingUpgradeLevelForCar(const std::string& carModel) const;
    void increaseStrafeSpeedUpgradeLevel(const std::string& carModel);
    int32_t getAccelerationUpgradeLevelForCar(const std::string& carModel) const;
    void increaseAccelerationUpgradeLevel(const std::string& carModel);
    int32_t getNitroUpgradeLevelForCar(const std::string& carModel) const;
    void increaseNitroUpgradeLevel(const std::string& carModel);
    int32_t getLastSelectedColorForCar(const std::string& carModel) const;
    void setLastSelectedColorForCar(const std::string& carModel, int32_t index);
    int32_t getLastSelectedDecalForCar(const std::string& carModel) const;
    void setLastSelectedDecalForCar(const std::string& carModel, int32_t index);
    int32_t getLastSelectedTiresForCar(const std::string& carModel) const;
    void setLastSelectedTiresForCar(const std::string& carModel, int32_t index);
    // The item at index 0 of each kind counts as owned without being bought.
    bool isGarageItemPurchased(const std::string& carModel, const std::string& itemType, int32_t index) const;
    void setGarageItemPurchased(const std::string& carModel, const std::string& itemType, int32_t index);
    // For a garage item: its kind text from type() and its position from index.
    template <typename Item>
    bool isGarageItemPurchased(const std::string& carModel, const Item& item) const {
        return isGarageItemPurchased(carModel, item.type(), item.index);
    }
    template <typename Item>
    void setGarageItemPurchased(const std::string& carModel, const Item& item) {
        setGarageItemPurchased(carModel, item.type(), item.index);
    }

    // Per map and per race.
    int32_t getCurrentRaceIdForLevel(LevelType level) const;
    void setCurrentRaceIdForLevel(LevelType level, int32_t id);
    bool getRaceBonusState(LevelType level, int32_t raceId) const;
    void setRaceBonusState(LevelType level, int32_t raceId, bool state);
    int32_t getLoseRaceCountForRace(LevelType levelType, int32_t raceId) const;
    void addLoseRaceForRace(LevelType levelType, int32_t raceId);
    int32_t getHighScore(LevelType level, WeatherType weatherName, LaneType laneType) const;
    void setHighScore(LevelType level, WeatherType weatherName, LaneType laneType, int32_t score);
    bool isWeatherUnlockedForLevel(LevelType level, WeatherType weather) const;
    void unlockWeatherForLevel(LevelType level, WeatherType weather);
    WeatherType getSelectedWeatherForLevel(LevelType level) const;
    void setSelectedWeatherForLevel(LevelType level, WeatherType weatherName);
    float getCustomRaceMaxDistance(LevelType map) const;
    void setCustomRaceMaxDistance(LevelType map, float distance);
    float getPoliceRaceMaxDistance(LevelType map) const;
    void setPoliceRaceMaxDistance(LevelType map, float distance);
    int32_t getPoliceRaceMaxEliminated(LevelType map) const;
    void setPoliceRaceMaxEliminated(LevelType map, int32_t count);
    bool getIsMissionRewardCollected(int32_t missionId) const;
    void setIsMissionRewardCollected(int32_t missionId, bool collected);

    // Dates, counters and timers.
    int32_t installTimeStamp();
    void setInstallTimeStamp(int32_t value);
    static int32_t launchCount();
    static void setLaunchCount(int32_t value);
    static int32_t playCount();
    static void setPlayCount(int32_t value);
    int32_t lastInterstitialDisplayTime();
    void setLastInterstitialDisplayTime(int32_t value);
    // The pacing test for interstitial ads, on the local clock and the synced intervals.
    bool shouldDisplayInterstitials();
    void recordInterstitialDisplay();
    int32_t adImpressions() const { return PlayerKeys::read(PlayerKeys::adImpressions); }
    void setAdImpressions(int32_t v) { PlayerKeys::write(PlayerKeys::adImpressions, v); }
    int32_t adClicks() const { return PlayerKeys::read(PlayerKeys::adClicks); }
    void setAdClicks(int32_t v) { PlayerKeys::write(PlayerKeys::adClicks, v); }
    int32_t lastVersionRemindTime() const { return PlayerKeys::read(PlayerKeys::lastVersionRemindTime); }
    void setLastVersionRemindTime(int32_t v) { PlayerKeys::write(PlayerKeys::lastVersionRemindTime, v); }
    engine::DateTime nextBonusDate() { return readDate(PlayerKeys::nextBonusDate); }
    void setNextBonusDate(const engine::DateTime& v) { writeDate(PlayerKeys::nextBonusDate, v); }
    int32_t lastClaimedDailyBonusDayNumber() const {
        return PlayerKeys::read(PlayerKeys::lastClaimedDailyBonusDayNumber);
    }
    void setLastClaimedDailyBonusDayNumber(int32_t v) {
        PlayerKeys::write(PlayerKeys::lastClaimedDailyBonusDayNumber, v);
    }
    engine::DateTime nextLoginBonusDate() { return readDate(PlayerKeys::nextLoginBonusDate); }
    void setNextLoginBonusDate(const engine::DateTime& v) { writeDate(PlayerKeys::nextLoginBonusDate, v); }
    int32_t lastClaimedDailyLoginBonusDayNumber() const {
        return PlayerKeys::read(PlayerKeys::lastClaimedDailyLoginBonusDayNumber);
    }
    void setLastClaimedDailyLoginBonusDayNumber(int32_t v) {
        PlayerKeys::write(PlayerKeys::lastClaimedDailyLoginBonusDayNumber, v);
    }
    engine::DateTime nextFreePremiumCaseDate() { return readDate(PlayerKeys::nextFreePremiumCaseDate); }
    void setNextFreePremiumCaseDate(const engine::DateTime& v) { writeDate(PlayerKeys::nextFreePremiumCaseDate, v); }
    engine::DateTime nextFremiumCaseWithAdDate() { return readDate(PlayerKeys::nextFremiumCaseWithAdDate); }
    void setNextFremiumCaseWithAdDate(const engine::DateTime& v) {
        writeDate(PlayerKeys::nextFremiumCaseWithAdDate, v);
    }
    engine::DateTime multiplayerLastParticipateDate() { return readDate(PlayerKeys::multiplayerLastParticipateDate); }
    void setMultiplayerLastParticipateDate(const engine::DateTime& v) {
        writeDate(PlayerKeys::multiplayerLastParticipateDate, v);
    }
    // The online season's next reset day as short date text: seasons are three local days long,
    // aligned on 2018-01-01, so it is always 1 to 3 days ahead.
    std::string GetMultiplayerStartDay() const;
    engine::DateTime multiplayerResetDate() const;

    // Tutorial and coach flags: true means still to show.
    bool shouldDisplayTutorialForGangSelect() const { return PlayerKeys::read(PlayerKeys::tutorialGangSelect); }
    void setShouldDisplayTutorialForGangSelect(bool v) { PlayerKeys::write(PlayerKeys::tutorialGangSelect, v); }
    bool shouldDisplayTutorialForControls() const { return PlayerKeys::read(PlayerKeys::tutorialControls); }
    void setShouldDisplayTutorialForControls(bool v) { PlayerKeys::write(PlayerKeys::tutorialControls, v); }
    bool shouldDisplayTutorialForHighSpeed() const { return PlayerKeys::read(PlayerKeys::tutorialHighSpeed); }
    void setShouldDisplayTutorialForHighSpeed(bool v) { PlayerKeys::write(PlayerKeys::tutorialHighSpeed, v); }
    bool shouldDisplayTutorialForFrontLift() const { return PlayerKeys::read(PlayerKeys::tutorialFrontLift); }
    void setShouldDisplayTutorialForFrontLift(bool v) { PlayerKeys::write(PlayerKeys::tutorialFrontLift, v); }
    bool shouldDisplayTutorialForNitro() const { return PlayerKeys::read(PlayerKeys::tutorialNitro); }
    void setShouldDisplayTutorialForNitro(bool v) { PlayerKeys::write(PlayerKeys::tutorialNitro, v); }
    static bool shouldDisplayScenarioVideo() { return PlayerKeys::read(PlayerKeys::scenarioVideo); }
    static void setShouldDisplayScenarioVideo(bool v) { PlayerKeys::write(PlayerKeys::scenarioVideo, v); }
    bool shouldDisplayTrainerForScenario() const { return PlayerKeys::read(PlayerKeys::trainingScenario); }
    void setShouldDisplayTrainerForScenario(bool v) { PlayerKeys::write(PlayerKeys::trainingScenario, v); }
    bool shouldDisplayTrainerForFirstMotoBuy() const { return PlayerKeys::read(PlayerKeys::firstMotoBuy); }
    void setShouldDisplayTrainerForFirstMotoBuy(bool v) { PlayerKeys::write(PlayerKeys::firstMotoBuy, v); }
    bool shouldDisplayFirstRaceFromGarage() const { return PlayerKeys::read(PlayerKeys::firstRaceFromGarage); }
    void setShouldDisplayFirstRaceFromGarage(bool v) { PlayerKeys::write(PlayerKeys::firstRaceFromGarage, v); }
    bool shouldDisplayTrainerForMap() const { return PlayerKeys::read(PlayerKeys::trainingMap); }
    void setShouldDisplayTrainerForMap(bool v) { PlayerKeys::write(PlayerKeys::trainingMap, v); }
    bool shouldDisplayFirstRaceFromMap() const { return PlayerKeys::read(PlayerKeys::firstRaceFromMap); }
    void setShouldDisplayFirstRaceFromMap(bool v) { PlayerKeys::write(PlayerKeys::firstRaceFromMap, v); }
    bool shouldDisplayTrainerForFreeMode() const { return PlayerKeys::read(PlayerKeys::trainingFreeMode); }
    void setShouldDisplayTrainerForFreeMode(bool v) { PlayerKeys::write(PlayerKeys::trainingFreeMode, v); }
    bool shouldDisplayTrainerForPoliceMode() const { return PlayerKeys::read(PlayerKeys::trainingPoliceMode); }
    void setShouldDisplayTrainerForPoliceMode(bool v) { PlayerKeys::write(PlayerKeys::trainingPoliceMode, v); }
    bool shouldDisplayRaceForPoliceMode() const { return PlayerKeys::read(PlayerKeys::racePoliceMode); }
    void setShouldDisplayRaceForPoliceMode(bool v) { PlayerKeys::write(PlayerKeys::racePoliceMode, v); }
    bool shouldDisplayTrainerForCustomizableMode() const {
        return PlayerKeys::read(PlayerKeys::trainingCustomizableMode);
    }
    void setShouldDisplayTrainerForCustomizableMode(bool v) {
        PlayerKeys::write(PlayerKeys::trainingCustomizableMode, v);
    }
    bool shouldDisplayTrainerForOnlineMode() const { return PlayerKeys::read(PlayerKeys::trainingOnlineMode); }
    void setShouldDisplayTrainerForOnlineMode(bool v) { PlayerKeys::write(PlayerKeys::trainingOnlineMode, v); }
    bool shouldDisplayTutorialForOnlineModeMap() const { return PlayerKeys::read(PlayerKeys::trainingOnlineModeMap); }
    void setShouldDisplayTutorialForOnlineModeMap(bool v) { PlayerKeys::write(PlayerKeys::trainingOnlineModeMap, v); }
    bool shouldDisplayTrainerForCaseOpen() const { return PlayerKeys::read(PlayerKeys::trainingCaseOpen); }
    void setShouldDisplayTrainerForCaseOpen(bool v) { PlayerKeys::write(PlayerKeys::trainingCaseOpen, v); }
    bool shouldDisplayTrainerForPolice() const { return PlayerKeys::read(PlayerKeys::trainingPolice); }
    void setShouldDisplayTrainerForPolice(bool v) { PlayerKeys::write(PlayerKeys::trainingPolice, v); }
    bool shouldDisplayTrainerForUpgrade() const { return PlayerKeys::read(PlayerKeys::trainingUpgrade); }
    void setShouldDisplayTrainerForUpgrade(bool v) { PlayerKeys::write(PlayerKeys::trainingUpgrade, v); }
    bool shouldDisplayTrainerForFinalRace() const { return PlayerKeys::read(PlayerKeys::trainingFinalRace); }
    void setShouldDisplayTrainerForFinalRace(bool v) { PlayerKeys::write(PlayerKeys::trainingFinalRace, v); }
    bool shouldDisplayTrainerForTheEnd() const { return PlayerKeys::read(PlayerKeys::trainingTheEnd); }
    void setShouldDisplayTrainerForTheEnd(bool v) { PlayerKeys::write(PlayerKeys::trainingTheEnd, v); }

    // Offers, purchases and feature counters.
    bool offerFacebookCompleted() const { return PlayerKeys::read(PlayerKeys::offerFacebookCompleted); }
    void setOfferFacebookCompleted(bool v) { PlayerKeys::write(PlayerKeys::offerFacebookCompleted, v); }
    bool offerTwitterCompleted() const { return PlayerKeys::read(PlayerKeys::offerTwitterCompleted); }
    void setOfferTwitterCompleted(bool v) { PlayerKeys::write(PlayerKeys::offerTwitterCompleted, v); }
    bool offerSigninCompleted() const { return PlayerKeys::read(PlayerKeys::offerSigninCompleted); }
    void setOfferSigninCompleted(bool v) { PlayerKeys::write(PlayerKeys::offerSigninCompleted, v); }
    bool offerRateCompleted() const { return PlayerKeys::read(PlayerKeys::offerRateCompleted); }
    void setOfferRateCompleted(bool v) { PlayerKeys::write(PlayerKeys::offerRateCompleted, v); }
    // The raw ":"-prefixed list of completed app offers. Its whole-text writer is named apart
    // from setOfferAppCompleted(package), which appends one package.
    std::string offerAppCompleted() const { return PlayerKeys::read(PlayerKeys::offerAppCompleted); }
    void setOfferAppCompletedText(const std::string& v) { PlayerKeys::write(PlayerKeys::offerAppCompleted, v); }
    bool isOfferAppCompleted(const std::string& package) const;
    void setOfferAppCompleted(const std::string& package);
    bool isOfferAppStarted(const std::string& package) const;
    void setOfferAppStarted(const std::string& package, bool started);
    bool isPromotionPromoted(const std::string& id) const;
    void setPromotionPromoted(const std::string& id, bool isPromoted);
    // The store's localised price text of a product; nothing until the store reported one.
    std::optional<std::string> getPriceOf(const std::string& sku) const;
    void setPriceOf(const std::string& sku, const std::string& price);
    std::string purchasedSKUS() const { return PlayerKeys::read(PlayerKeys::purchasedSKUS); }
    void addPurchasedSKU(const std::string& sku);
    int32_t featureUsageQuests() const { return PlayerKeys::read(PlayerKeys::featureUsageQuests); }
    void setFeatureUsageQuests(int32_t v) { PlayerKeys::write(PlayerKeys::featureUsageQuests, v); }

    // Online season.
    int32_t multiplayerMap1WonCount() const { return PlayerKeys::read(PlayerKeys::multiplayerMapWonCounts[0]); }
    void setMultiplayerMap1WonCount(int32_t v) { PlayerKeys::write(PlayerKeys::multiplayerMapWonCounts[0], v); }
    int32_t multiplayerMap2WonCount() const { return PlayerKeys::read(PlayerKeys::multiplayerMapWonCounts[1]); }
    void setMultiplayerMap2WonCount(int32_t v) { PlayerKeys::write(PlayerKeys::multiplayerMapWonCounts[1], v); }
    int32_t multiplayerMap3WonCount() const { return PlayerKeys::read(PlayerKeys::multiplayerMapWonCounts[2]); }
    void setMultiplayerMap3WonCount(int32_t v) { PlayerKeys::write(PlayerKeys::multiplayerMapWonCounts[2], v); }
    int32_t multiplayerMap4WonCount() const { return PlayerKeys::read(PlayerKeys::multiplayerMapWonCounts[3]); }
    void setMultiplayerMap4WonCount(int32_t v) { PlayerKeys::write(PlayerKeys::multiplayerMapWonCounts[3], v); }
    bool isMultiPlayerRewardCollected(const std::string& reward) const;
    void SetMultiPlayerRewardCollected(const std::string& reward, bool isCollected);

private:
    // Keeps and stores a new balance; the coin operations raise coinsChanged and log the change.
    void writeCoins(int32_t value);
    // value + change, held to the int range.
    static int32_t saturatingAdd(int32_t value, int64_t change);
    void resetCaches();
    static void resetClassCaches();
    // After a restore or reset the store object outlives the scene load that follows, so the
    // values it kept from before must be read again.
    void dropKeptValues();

    int32_t pushID(size_t i);
    void setPushID(size_t i, int32_t value);

    engine::DateTime readDate(const PlayerKeys::PrefKey<PlayerKeys::Date>& key);
    void writeDate(const PlayerKeys::PrefKey<PlayerKeys::Date>& key, const engine::DateTime& value);
    engine::DateTime dateForDash(PlayerKeys::DashMeans dash) const;

    static engine::InstanceSlot<DataController> _instance;

    // Unread markers: negative for the ints, the level and the two class-wide counts; exactly -1
    // for the volumes and the sensitivity; NONE for the camera; no text for the push token.
    int32_t _coins = -1;
    int32_t _tickets = -1;
    float _level = -1;
    int32_t _vipPoint = -1;
    static inline int32_t _launchCount = -1;
    static inline int32_t _playCount = -1;
    int32_t _installTimeStamp = -1;
    int32_t _lastInterstitialDisplayTime = -1;
    std::optional<std::string> _pushToken;
    std::array<int32_t, 5> _pushID{-1, -1, -1, -1, -1};
    int32_t _qualityLevel = -1;
    CameraMode _cameraMode = CameraMode::NONE;
    bool _trafficDirFirstRead = false;
    bool _trafficDirRight = true;
    bool _speedUnitFirstRead = false;
    bool _speedUnitKMH = true;
    float _sfxVolume = -1;
    float _sensitivity = -1;
    float _musicVolume = -1;
};

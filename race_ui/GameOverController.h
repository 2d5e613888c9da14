#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/PendingRequests.h"

class Mission;

// The results screen of the race scene, opened once at the end of every race or ride. It works
// out what the race earned, credits the coins and XP through the data store, shows the points and
// coins per category with their count-up, offers a rewarded video that pays the coins once more,
// shows the buttons that lead on, and keeps the records, achievements, game-service reports and
// the race's analytics record. It keeps nothing of its own between races.
class GameOverController final : public engine::Component {
public:
    static constexpr float kCountUpSeconds = 1.8f;
    static constexpr const char* kCustomModeSku = "vtm.customizable_mode";

    // Kept by the results screen in the player's store, beside the data store's own keys.
    struct Keys {
        // The one-race invulnerability the map screen's offer grants; cleared at every results display.
        static constexpr PlayerKeys::PrefKey<int32_t> godMod{"godMod", 0};
    };

    // The game service as the results see it: KestronaTools::PGS unless a test swaps in a fake.
    struct GameService {
        std::function<bool()> IsSignedIn;
        std::function<void(const std::string& eventId, int32_t steps)> IncrementEvent;
        std::function<void(const std::string& leaderboardId, int64_t score, const std::string& scoreTag)> SubmitScore;
    };
    static GameService& gameService();
    static void setGameService(GameService service);
    // Game-service configuration: achievements 1 to 18, events 1 to 6, leaderboards 1 to 3.
    struct GameServiceIds {
        std::array<std::string, 18> achievements{
            "achievement_throttle_20s",   "achievement_throttle_50s",  "achievement_throttle_90s",
            "achievement_ride_5km",       "achievement_ride_15km",     "achievement_ride_20km",
            "achievement_score_10000",    "achievement_score_50000",   "achievement_score_100000",
            "achievement_multiplier_10",  "achievement_multiplier_30", "achievement_multiplier_50",
            "achievement_near_passes_30", "achievement_near_passes_50", "achievement_near_passes_80",
            "achievement_timed_80s",      "achievement_timed_120s",    "achievement_timed_150s"};
        std::array<std::string, 6> events{"event_coins",      "event_near_passes", "event_distance",
                                          "event_high_speed", "event_front_lift",  "event_police_eliminated"};
        std::array<std::string, 3> leaderboards{"leaderboard_score", "leaderboard_top_speed", "leaderboard_distance"};
    };
    static GameServiceIds gameServiceIds;

    // The online race's outcome and the selected room's stake, from the online race screen and
    // client; unset, the race counts as lost and the stake as 0.
    static inline std::function<bool()> onlineRaceWon;
    static inline std::function<int32_t()> onlineRoomBet;

    // Noted when the screen starts; compared after the race to report a level-up.
    float lv = 0;

    // Widgets, set in the scene.
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> nextButton;
    engine::Handle<engine::GameObject> restartButton;
    engine::Handle<engine::GameObject> buyButton;
    engine::Handle<engine::GameObject> watchAndMultiplyButton;
    engine::Handle<engine::GameObject> wrongLaneRowGO;
    engine::Handle<engine::GameObject> eliminateRowGO;
    engine::Handle<engine::GameObject> cupGO;
    engine::Handle<engine::GameObject> prizeGO;
    engine::Handle<engine::GameObject> raceBonusGO;
    engine::Handle<engine::GameObject> newHighScoreGO;
    engine::Handle<engine::GameObject> gainMultiplierGO;
    engine::Handle<engine::GameObject> upgradeCarGO;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Text> nextMissionTitle;
    engine::Handle<engine::Text> buyPriceLabel;
    engine::Handle<engine::Text> scorePointsLabel;
    engine::Handle<engine::Text> distancePointsLabel;
    engine::Handle<engine::Text> nearpassPointsLabel;
    engine::Handle<engine::Text> highspeedPointsLabel;
    engine::Handle<engine::Text> frontliftPointsLabel;
    engine::Handle<engine::Text> wronglanePointsLabel;
    engine::Handle<engine::Text> eliminatePointsLabel;
    engine::Handle<engine::Text> scoreCoinsLabel;
    engine::Handle<engine::Text> distanceCoinsLabel;
    engine::Handle<engine::Text> nearpassCoinsLabel;
    engine::Handle<engine::Text> highspeedCoinsLabel;
    engine::Handle<engine::Text> frontliftCoinsLabel;
    engine::Handle<engine::Text> raceBonusCoinsLabel;
    engine::Handle<engine::Text> wronglaneCoinsLabel;
    engine::Handle<engine::Text> eliminateCoinsLabel;
    engine::Handle<engine::Text> totalCoinsLabel;
    engine::Handle<engine::Text> levelLabel;
    engine::Handle<engine::Text> levelXPLabel;
    engine::Handle<engine::Image> levelBar;
    engine::Handle<engine::Text> gainMultiplierLabel;
    engine::Handle<engine::Text> initialRewardLabel;
    engine::Handle<engine::Text> multipliedRewardLabel;
    engine::Handle<engine::Image> raceBonusIcon;
    engine::ResourcePath tickIcon;
    engine::ResourcePath crossIcon;

    // The last results.
    int32_t scoreCoins = 0;
    int32_t distanceCoins = 0;
    int32_t nearpassCoins = 0;
    int32_t highspeedCoins = 0;
    int32_t frontliftCoins = 0;
    int32_t raceBonusCoins = 0;
    int32_t wronglaneCoins = 0;
    int32_t eliminateCoins = 0;
    int32_t totalCoins = 0;  // credited for the race, before any doubling
    int32_t earnedXP = 0;
    float coinAnimationStartTime = 0;
    float coinAnimationEndTime = 0;
    bool isMissionCompleted = false;

    // The results screen of the running race scene; found and kept when none is kept.
    static GameOverController* instance();
    // The screen is open; the back key then goes home.
    static bool isOpen();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void displayGameOverScreen(bool missionCompleted);
    void hideGameOverScreen();
    void prepareValues();
    void checkLv();
    void watchRewardedVideo();
    void OnRewardedAdFinished(bool isCompleted);
    void rewardedCompleted();
    void rewardedClosed();
    void CloseWatchAndMultiply();
    void updateCustomModePrice();
    // The buy button: asks the kit to charge the custom mode; once paid the custom races are open
    // and the player goes back to the menu to ride one.
    void buyCustomMode();
    void customModePurchased();
    engine::Routine highScoreAnimation();
    engine::Routine raceBonusAnimation(bool isSuccess);
    void unlockAchievements();

    // The coin factor of the ride: custom-ride settings, then evening and night.
    static float gainMultiplier();
    // "N0" of the number rounded to a whole one, then "C": 1234 reads "1,234C".
    static std::string coinText(float coins);
    // The badge text of a gain factor: "+20%", "-05%".
    static std::string gainText(float g);

    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    // Steps of the display kept apart: the player's records, game-service events and scores, and the race's
    // analytics record (GameOverControllerRecords.cpp).
    void storeRideRecords();
    bool storeHighScores();
    void sendGameServiceEvents();
    void submitLeaderboardScores();
    void logLevelCompleted();

    void showButtons();
    void showMissionTitle();
    void wireButtons();
    // The mission whose prize this display pays; nothing without a missions manager.
    Mission* prizeMission() const;
    static engine::Routine stamp(engine::GameObject* target);

    bool listening_ = false;
    PendingRequests videos_{"GameOverController", "the results'"};
    PendingRequests purchases_{"GameOverController", "the results'"};
    static inline const GameOverController* hookOwner_ = nullptr;
    static inline engine::InstanceSlot<GameOverController> _instance;
};

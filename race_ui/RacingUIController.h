#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/RaceData.h"
#include "core/RacerCursor.h"
#include "platform/Camera.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/UI.h"

class AIController;
class CarController;

// The standings of a career race (game type Racing, daily and custom racing races included):
// one record per racer, ranked by distance, drawn as a list, a progress bar and markers over the
// AI bikes just ahead; the elimination and time-limit clocks, the race-bonus panel, the decision
// who won, the daily-race tickets, wins and losses, and the race-end cards that lead on to the
// results. In every other game type it switches itself off at start; the outcome flags stay.
class RacingUIController final : public engine::Component {
public:
    static constexpr float progressBarSize = 254.0f;
    // Tickets for winning the daily race of streak day k, at entry min(k - 1, 5); the same
    // numbers as the daily-race panel's dailyBonusTickets.
    static constexpr std::array<int32_t, 6> dailyBonusTickets{1, 1, 1, 1, 2, 3};

    // Outcome of the last career race and of its bonus; the results screen reads them.
    static inline bool isWin = false;
    static inline bool isBonusWin = false;

    // Widgets, set in the scene.
    engine::Handle<engine::GameObject> raceEndContainer;
    engine::Handle<engine::GameObject> particles;
    engine::Handle<engine::GameObject> winnerLabel;
    engine::Handle<engine::GameObject> loserLabel;
    engine::Handle<engine::GameObject> vsGO;
    engine::Handle<engine::GameObject> racersGO;
    std::vector<engine::Handle<engine::GameObject>> raceResults;  // card 0 is the player's
    std::vector<engine::ResourcePath> numberSprites;              // entry k - 1 shows position k
    engine::ResourcePath starSprite;
    engine::Handle<engine::GameObject> racingContainer;
    engine::Handle<engine::GameObject> racingProgress;
    engine::Handle<engine::GameObject> racerCursor;
    engine::Handle<engine::GameObject> listItem;
    engine::Handle<engine::GameObject> progressPoint;
    engine::Handle<engine::GameObject> progressEnd;
    engine::Handle<engine::GameObject> position;
    engine::Handle<engine::GameObject> timerContainer;
    engine::Handle<engine::Text> timerLabel;
    engine::Handle<engine::GameObject> bonusContainer;
    engine::Handle<engine::Text> bonusCommentLabel;
    engine::Handle<engine::Text> bonusTimeLabel;
    engine::Handle<engine::Image> bonusStateIcon;
    engine::Handle<engine::Text> titleLabel;
    engine::Handle<engine::Text> playerPosition;
    engine::Handle<engine::Text> messageLabel;
    engine::ResourcePath playerPointer;
    engine::ResourcePath bonusNoNitroSprite;
    engine::ResourcePath bonusNoCrashSprite;
    engine::ResourcePath bonusSuccessfulSprite;
    engine::ResourcePath bonusFailedSprite;

    // Race state; index 0 is the player, index i >= 1 the race's racer i - 1.
    std::vector<RacerCursor> racerCursors;
    float totalRaceDistance = 0;  // metres; 0 in elimination races
    float playerDistance = 0;     // kilometres
    float raceTime = 0;
    float raceTimer = 0;
    float bonusTime = 0;
    float bonusTimer = 0;
    engine::Handle<engine::Camera> mainCamera;
    engine::Handle<CarController> carController;
    RaceData currentRace;

    // The standings of the running race scene; found and kept when none is kept.
    static RacingUIController* instance();
    // The race-end cards are open; the back key then acts as the continue tap.
    static bool isOpen();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

    void resetRace();
    void setRaceBonus(bool isSuccess);
    void endRacing(RaceState state);
    void winRacingDelayed();
    void lostRacingDelayed();
    void displayRaceEnd(bool skipRace);
    void buttonContinueClicked();
    void showMessage(const std::string& messageKey, float time);
    void hideMessage();
    static std::string timeToString(float time);

    int32_t getRacePosition(int32_t racerIndex) const;
    int32_t getActiveRacerCount() const;
    RacerCursor* getRacerCursorForFinalPosition(int32_t position);
    void racerReachedFinish(RacerCursor& racerCursor);
    void eliminateLastRacer();

    // A racer's distance in kilometres: the player's bike or the racer's AI bike; 0 without one.
    float racerDistance(int32_t racerIndex) const;

    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    void setUp();
    void createRacerRecords();
    void UpdateRacerCursors();
    void UpdateCursor(RacerCursor& racer, int32_t racePos);
    void runRaceClock(float dt);
    void runBonusClock(float dt);
    void setBonusComment();
    void closeRacer(RacerCursor& racer);
    void fillCard(engine::GameObject* card, const RacerCursor& racer) const;
    void payDailyRace();
    AIController* findRacerBike(RacerLabels label) const;
    engine::Routine revealRaceEnd();
    void installHooks();
    void removeHooks();

    static inline const RacingUIController* hookOwner_ = nullptr;
    static inline engine::InstanceSlot<RacingUIController> _instance;
};

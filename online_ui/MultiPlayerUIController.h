#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/RacerCursor.h"
#include "platform/Camera.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/UI.h"

class CarController;

// The online race's screen: the two-racer standings while racing (two rows, a progress bar with
// a point per racer and a marker over the opponent's bike just ahead), the decision who won, the
// race-end cards of both racers, the season win count and the upload of the player's ride. In
// every other game type it switches itself off at start.
class MultiPlayerUIController final : public engine::Component {
public:
    static constexpr float progressBarSize = 254.0f;
    static constexpr float kMarkerRange = 0.15f;  // km ahead of the player that still gets a marker
    static constexpr float kCloseRange = 0.5f;    // km around the player shown on a bar without a target

    // Result of the last online race; the results screen pays the bet from it.
    static inline bool isWin = false;

    engine::Handle<engine::GameObject> racingContainer;
    engine::Handle<engine::GameObject> racingProgress;
    engine::Handle<engine::RectTransform> progressBar;
    engine::Handle<engine::Text> titleLabel;
    engine::Handle<engine::Text> playerPosition;
    engine::ResourcePath playerPointer;
    engine::Handle<engine::GameObject> listItem;
    engine::Handle<engine::GameObject> racerCursor;
    engine::Handle<engine::GameObject> progressPoint;
    engine::Handle<engine::GameObject> raceEndContainer;
    engine::Handle<engine::GameObject> particles;
    engine::Handle<engine::GameObject> winnerLabel;
    engine::Handle<engine::GameObject> loserLabel;
    engine::Handle<engine::GameObject> vsGO;
    std::vector<engine::Handle<engine::GameObject>> raceResults;  // card 0 is the player's
    std::vector<engine::ResourcePath> numberSprites;              // entry k - 1 shows place k
    engine::ResourcePath starSprite;

    // Index 0 the player, index 1 the opponent.
    std::vector<RacerCursor> racerCursors;
    float totalRaceDistance = 0;  // km
    float playerDistance = 0;     // km
    engine::Handle<engine::Camera> mainCamera;
    engine::Handle<CarController> carController;
    engine::Handle<CarController> opponentController;

    static MultiPlayerUIController* instance() { return _instance.get(); }
    // The race-end cards are open.
    static bool isOpen();
    static void resetStatics();

    void resetRace();
    void displayRaceEnd();
    void endRacing(RaceState state);
    void endRacingDelayed() { endRacing(RaceState::None); }
    void winRacingDelayed() { endRacing(RaceState::Win); }
    void lostRacingDelayed() { endRacing(RaceState::Lost); }
    void buttonContinueClicked();
    static std::string timeToString(float time, bool showZero);

    int32_t getRacePosition(int32_t racerIndex) const;
    RacerCursor* getRacerCursorForFinalPosition(int32_t position);
    int32_t getActiveRacerCount() const;
    // A racer's distance in km: the player's bike or the opponent's; 0 without one.
    float racerDistance(int32_t racerIndex) const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void SetPlayers();
    void UpdateRacerCursors();
    void UpdateCursor(RacerCursor& cursor, int32_t racePos);
    void racerReachedFinish(RacerCursor& cursor);
    void displayRaceEndDelayed();
    void recordMultiDelayed();
    void enableRaceEndMenus();
    void fillCard(engine::GameObject* card, const RacerCursor& racer) const;
    void installHooks();
    void removeHooks();

    bool raceEndDecided_ = false;
    bool raceEndShown_ = false;
    uint64_t continueClick_ = 0;
    static inline const MultiPlayerUIController* hookOwner_ = nullptr;
    static inline engine::InstanceSlot<MultiPlayerUIController> _instance;
};

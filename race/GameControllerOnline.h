#pragma once
#include <cstdint>
#include <memory>

#include "core/Enums.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "race/RaceHooks.h"

class AIController;
class CarController;
struct GameData;
struct IngameData;
class MultiplayerData;

// The race controller's online part: recording the player's ride, the online finish, replaying
// the opponent's events and the rematch. It rides on the online traffic's object, so it exists
// exactly in online races, and plugs itself into the race through the RaceHooks seams.
class GameControllerOnline final : public engine::Component {
public:
    static constexpr float rematchWindow = 10;
    static constexpr float closeCrashAlongRoad = 10;
    static constexpr float closeCrashToPlayer = 300;

    void awake() override;
    void onDestroy() override;

    static void recordCrash(CollisionType collisionType, AIController* aiController, bool carCrashed);
    static void recordMultiplierChange();
    static void recordTargetFinished();
    static void recordNitroChanged(bool isOn);
    static void recordLiftChanged(bool isOn);

    // The online part of the race controller's frame: the finish test, then at most one
    // opponent event whose time has come.
    static void onlineStep();
    static void finishTest();
    static void replayOpponentEvent();
    static void actOn(const IngameData& record);

    static void requestMultiplayerRematch();
    static void rematchCancelButtonClicked();

    // The current match as the race core reads it, or none without a match.
    static OnlineMatch* onlineMatch();
    // The opponent's recorded ride of the current match, or none.
    static MultiplayerData* opponentRide();

private:
    static bool recording();
    static void record(std::shared_ptr<IngameData> record);
    static void ensureOpponentReplay();
    static engine::Routine rematch();

    static inline OnlineMatch match_;
    static inline engine::Handle<GameControllerOnline> installed_;
};

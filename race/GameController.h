/*
 * Keeps the state of a race and turns crashes, button presses, sign-in results and connection
 * changes into its next state. Scores, counters, the status and the bike handles are class-wide,
 * while the handles to the scene's helpers belong to the object that instance() gives out. Setting
 * the status only stores a value, so the code that changes it raises the matching event itself. A
 * restart shows the order of calls: status STARTING, gameRestarted, bike and traffic reset,
 * resetProperties, then carReady.
 */
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "race/CarController.h"

namespace engine {
// Declarations are enough here because the header holds these types only behind handles; a source
// file that calls into one needs its full header.
class Animation;
class ParticleSystem;
}

class TrafficController;
class MultiPlayerTrafficController;
class LevelController;
class CameraController;
class SoundController;
class RacingController;
class InGameController;
class GameOverController;
class ExtraLifeUIController;
class PoliceUIController;
class RacingUIController;
class MissionsUIController;
class MultiPlayerUIController;
// Used only through shared_ptr in this header, so the complete type is needed just where an object
// is created or read.
struct IngameData;

// PAUSED makes a restart ask for confirmation first, and GAMEOVER keeps an online ride from being
// saved as lost when the player leaves, so setting either one changes more than the screen.
enum class GameStatus : int32_t { MENU = 0, PAUSED = 1, INGAME = 2, STARTING = 3, GAMEOVER = 4 };
// Pairs each status with its text. The array size is fixed, so a sixth status needs both a new
// entry here and a 6 in place of the 5.
template <> struct EnumTraits<GameStatus> {
    static constexpr std::array<EnumEntry<GameStatus>, 5> entries{{{GameStatus::MENU, "MENU"}, {GameStatus::PAUSED, "PAUSED"}, {GameStatus::INGAME, "INGAME"}, {GameStatus::STARTING, "STARTING"}, {GameStatus::GAMEOVER, "GAMEOVER"}}};
};

// The race controller of the "game" scene. The race state is class-wide so that the bike,
// traffic, HUD, standings, results and the online screen read and write it directly; the
// fields outlive the scene, and the set-up and resetProperties give them their run values.
class GameController final : public engine::Component {
public:
    using GameStatusHandler = std::function<void()>;
    static inline engine::Event<> gamePaused;
    static inline engine::Event<> gameResumed;
    static inline engine::Event<> gameStarted;
    // Raised by displayRaceEnd and displayGameOver, in both before the HUD is hidden and a result
    // screen is asked for.
    static inline engine::Event<> gameEnded;
    // Raised after the status has become STARTING but before playAgain, so handlers run while the
    // bike, the traffic and the class-wide values have not been reset yet.
    static inline engine::Event<> gameRestarted;

    static constexpr float nearPassMaximumDuration = 4.0f;
    static constexpr float nearPassScore = 100.0f;

    static GameStatus gameStatus() { return gameStatus_; }
    static void setGameStatus(GameStatus value) { gameStatus_ = value; }
    // The race clock: scaled engine time since the run's start.
    static float gameTime();

    // From the race controller's creation until it goes with its scene: the bikes move only
    // then, so the showroom and garage bikes of the menu stand.
    static inline bool inRaceScene = false;
    static inline float gameStartTime = 0;
    static inline float timePaused = 0;
    static inline float selfScore = 0;
    static inline float opponentScore = 0;
    static inline int32_t selfScoreMultiplier = 1;
    static inline int32_t opponentScoreMultiplier = 1;
    static inline int32_t maxScoreMultiplier = 1;
    static inline float lastSelfNearPassTime = 0;
    static inline float lastOpponentNearPassTime = 0;
    static inline float currentHighSpeedDuration = 0;
    static inline float currentOppositeLaneDuration = 0;
    static inline bool willDisplayTutorialForHighSpeed = false;
    static inline bool willDisplayTutorialForFrontLift = false;
    static inline bool willDisplayTutorialForNitro = false;
    // Counts each crash reported to playerMadeCrash, including those the ride survives and those
    // reported while there is no bike.
    static inline int32_t crashCount = 0;
    static inline float nitroTimeLeft = 0;
    static inline float nitroTotalTime = 0;
    // A crash calls endfrontLift only while this is true, whereas endNitro is called on every
    // crash whatever the nitro flags say.
    static inline bool isfrontLiftActive = false;
    static inline bool isfrontLiftDown = false;
    static inline bool isNitroActive = false;
    static inline bool isNitroDown = false;
    static inline bool isNitroUsed = false;
    static inline bool isBrakeUsed = false;
    static inline int32_t eliminatedPolice = 0;
    static inline float elapsedTimeFromStartGame = 0;
    static inline int32_t nearPassBusCount = 0;
    static inline int32_t nearPassTruckCount = 0;
    static inline int32_t nearPassWhileWheelieCount = 0;
    // displayGameOver calls prepareFinalValues before it raises gameEnded, so handlers and the
    // game-over screen run after that step.
    static inline int32_t finalNearPassCount = 0;
    static inline float finalHighspeedDuration = 0;
    static inline float finalFrontliftDuration = 0;
    static inline float finalWrongLaneDuration = 0;
    static inline float finalMaxSpeed = 0;
    static inline float finalDistance = 0;  // km
    static inline float finalScore = 0;
    static inline int32_t finalXP = 0;
    static inline int32_t finalEliminatedPolice = 0;
    // Compared with ticketContinueCount at a crash that may end the ride: with limit 1 and count 0
    // the offer appears, and after one accepted continue 1 < 1 is false, so the ride ends.
    static inline int32_t ticketContinueLimit = 1;
    static inline int32_t ticketContinueCount = 0;
    static inline bool customizedGame = false;
    // The handle can be empty, for instance once the bike is gone, so fetch the pointer with get()
    // and test it at each use instead of keeping it.
    static inline engine::Handle<CarController> carController;
    static inline engine::Handle<CarController> opponentController;
    static inline float multiplayerSelfFinishTime = 0;
    // Zero means the opponent has not finished yet. restartButtonClicked asks for a rematch only
    // when this is above zero and otherwise tells the player to wait.
    static inline float multiplayerOpponentFinishTime = 0;
    static inline float multiplayerRealFinishTime = 0;
    static inline bool isRecording = true;
    static inline std::vector<float> multiplayerDataCar;
    static inline std::vector<std::shared_ptr<IngameData>> multiplayerDataEvents;
    // Shared ownership lets this point at an entry of multiplayerDataEvents and stay valid even if
    // that vector is cleared.
    static inline std::shared_ptr<IngameData> nextIngameData;
    // Doubles as the guard against a second countdown: while it is running, another loss of
    // connection starts nothing. It is emptied both when the countdown ends and when it is
    // cancelled.
    static inline engine::RoutineHandle connectionLostEnumerator;
    static inline engine::RoutineHandle rematchEnumerator;
    static inline engine::RoutineHandle opponentRematchEnumerator;

    // Gives a plain pointer to an object that goes with its scene, so ask for it again after a
    // scene change and do not store it.
    static GameController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    engine::Handle<InGameController> inGameController;
    engine::Handle<GameOverController> gameOverController;
    engine::Handle<CameraController> cameraController;
    engine::Handle<SoundController> soundController;
    engine::Handle<ExtraLifeUIController> extraLifeUIController;
    engine::Handle<PoliceUIController> policeUIController;
    engine::Handle<RacingUIController> racingUIController;
    engine::Handle<MissionsUIController> missionsUIController;
    engine::Handle<MultiPlayerUIController> multiplayerUIController;
    engine::Handle<LevelController> levelController;
    engine::Handle<TrafficController> trafficController;
    engine::Handle<MultiPlayerTrafficController> multiplayerTrafficController;
    engine::Handle<RacingController> racingController;
    engine::Handle<engine::GameObject> crashParticleGO;
    engine::Handle<engine::ParticleSystem> crashParticle;
    engine::Handle<engine::GameObject> finishLine;
    std::string finishLineTemplate = "General/FinishLine";
    engine::Handle<engine::Animation> flagAnimator;
    engine::Handle<engine::GameObject> flagCamera;
    engine::Handle<engine::GameObject> waitingOpponentGO;
    // Shown while the connection countdown runs; the countdown hides it at its end, and
    // hideConnectionLost hides it on a cancel.
    engine::Handle<engine::GameObject> connectionLostLabel;
    std::string roadSpecularShader;
    std::string roadReflectiveSpecularShader;
    std::string skyBoxShader;
    std::string unlitTextureShader;
    bool isMissionFinished = false;
    // Remembers what the player wanted when a sign-in had to come first. authenticationSucceeded
    // acts on it and then sets it back to NONE.
    TaskAfterSignIn taskAfterSignIn = TaskAfterSignIn::NONE;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // Being static, it has no object of its own to work on, so per-object fields such as
    // isMissionFinished are out of its direct reach.
    static void resetProperties();
    // The last step of playAgain, called when the bike, traffic, mode screen and class-wide values
    // have been reset.
    void carReady();
    void screenTimerEnded();
    void pauseButtonClicked();
    void resumeButtonClicked();
    void settingsButtonClicked();
    void tutorialEnded();
    void frontLiftTutorialEnded();
    void nitroTutorialEnded();
    void highSpeedTutorialEnded();
    void applicationPaused(bool paused);
    // Passes the engine's callback on, so that other code can call applicationPaused directly and
    // take the same path.
    void onApplicationPause(bool paused) override { applicationPaused(paused); }
    void showFinishLine(float distance);
    void playCrashParticleAtPos(engine::Vector3 position, bool isSelf);
    void displayFlagAnimation();
    void hideFlagAnimation();

    void frontLiftPressed();
    void frontLiftReleased();
    void endfrontLift();
    void nitroPressed();
    void nitroReleased();
    void endNitro();
    void brakePressed();
    void brakeReleased();
    void playerMadeNearPass(float direction, const std::string& carName);

    static void prepareFinalValues();
    static float getFinalScore();
    static int32_t getFinalXP();
    static float getFinalMaxSpeed();
    static float getFinalDistance();
    static int32_t getFinalNearPass();
    static int32_t getFinalEliminate();
    static std::string getFinalHighSpeed();
    static std::string getFinalFrontLift();
    static std::string getFinalWrongLane();
    static float getFinalWrongLaneDuration();
    static float getElapsedTimeFromStartGame();
    static bool getNitroUsed();
    static bool getIsBrakeUsed();
    static int32_t getNearPassBusCount();
    static int32_t getNearPassTruckCount();
    static int32_t getNearPassWhileOnWheelieCount();
    static float getSelfScoreMultiplierTimeLeftPercent();
    static void SetWillDisplayTutorialForNitro();
    static int32_t getFinalScoreCoins();
    static int32_t getFinalDistanceCoins();
    static int32_t getFinalNearPassCoins();
    static int32_t getFinalHighSpeedCoins();
    static int32_t getFinalFrontLiftCoins();
    static int32_t getFinalWrongLaneCoins();
    static int32_t getFinalEliminateCoins();
    static int32_t getFinalTotalCoins();

    void playerMadeCrash(CollisionType collisionType);
    void endGame();
    // The flag reaches only the result screen of the Racing game type; an online race end ignores
    // it. A skip paid with tickets passes true.
    void displayRaceEnd(bool isWin);
    void displayGameOver();
    void endMultiplayerGameWithDisconnect();
    void displayConnectionLostAndEndGame();
    void hideConnectionLost();
    // True skips the race for five tickets, false puts the crashed bike back on the road for one.
    void playerContinuesWithTicket(bool isRace);
    void test();
    void restartButtonClicked();
    void playAgain();
    void nextButtonClicked();
    void homeButtonClicked();
    void highScoresClicked();
    void garageClicked();
    // The next button of the missions mode: the current mission on its map, ridden anew.
    void continueNextMission();
    // The missions feed decided the run's mission. A failed one ends the run at once; a completed
    // one stops the bike now, makes the next mission current a second later and opens the results.
    void missionFailed();
    void missionCompleted();
    void authenticationSucceeded(const std::string& userId);
    void connectivityChanged(bool connected);


    // These three accessors return what the handles hold at that moment, which can be null before
    // set-up or after the object is destroyed.
    engine::GameObject* trafficObject() const { return trafficObject_.get(); }
    engine::GameObject* themeObject() const { return themeObject_.get(); }
    engine::GameObject* weatherObject() const { return weatherObject_.get(); }

private:
    void resolveGameType();
    bool createWeather();
    void createTheme();
    void createFinishLine();
    void placeFinishLine();
    float levelLength() const;
    // A coroutine that goes on using this object after its wait, so start it through startRoutine
    // and cancel it with stopRoutine.
    engine::Routine connectionLost();
    engine::Routine displayMissionComplete();
    // The restart steps, from the pause panel or from the results screen.
    void restartRun(bool fromPause);

    // A read before anything has set the status gives INGAME, not MENU.
    static inline GameStatus gameStatus_ = GameStatus::INGAME;
    // A button let go while the race was not running; its release is applied when it runs again.
    static inline bool nitroLetGoWhileStopped_ = false;
    static inline bool frontLiftLetGoWhileStopped_ = false;
    static inline engine::InstanceSlot<GameController> _instance;
    // The traffic, theme and weather objects made at set-up; their own controllers take over from these.
    engine::Handle<engine::GameObject> trafficObject_;
    engine::Handle<engine::GameObject> themeObject_;
    engine::Handle<engine::GameObject> weatherObject_;
};

/*
 * Moves a ride between crash, restart, results and the way back to the menu. A crash either ends
 * the ride or puts the bike back after a delay, and the end paths set the status, raise gameEnded
 * and call the screens through RaceHooks, whose entries are tested before use because they may be
 * unset. Restarts reset everything in place, while leaving restores the time scale, sets a
 * forwarding flag where one applies and loads another scene. Online rides take their own branches,
 * including a countdown that ends the ride when the connection stays lost.
 */
#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "core/SoundController.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/GameControllerOnline.h"
#include "race/RaceHooks.h"
#include "online/MultiplayerConnection.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "services/AdDisplay.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"

namespace {
// Returns null when there is no race controller or no current race; the analytics calls then send
// empty text for the mode and level.
RaceData* currentRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}
}  // namespace

// The collision type is ignored, so all crashes are treated alike. The bonus and the crash count
// are handled before the bike is looked up, so they take effect even without one.
void GameController::playerMadeCrash(CollisionType) {
    if (isfrontLiftActive) endfrontLift();
    endNitro();
    crashCount += 1;
    const GameType type = ApplicationData::currentGameType;
    RaceData* race = currentRace();
    if (type == GameType::Racing && race && race->bonusType == RaceBonusType::WhenDoNotCrash && RaceHooks::setRaceBonus)
        RaceHooks::setRaceBonus(false);
    CarController* car = carController.get();
    if (!car) return;
    car->carStatus = CarStatus::CRASHED;
    // Online rides never end through a crash, and an extra life prevents it in every type. A
    // Racing ride ends only in NoCrash mode: there a first crash with an extra life goes on to the
    // realign below, and the next one, with the life spent, ends the race.
    bool mayEnd = !car->hasExtraLife && type != GameType::Multiplayer &&
                  (type != GameType::Racing || (race && race->raceMode == RaceMode::NoCrash));
    if (mayEnd) {
        if (type != GameType::Racing) {
            if (ticketContinueCount < ticketContinueLimit && RaceHooks::displayContinueOffer) RaceHooks::displayContinueOffer(false);
            else endGame();
        } else if (RaceHooks::displayRacingRaceEnd) {
            invoke("lostRacingDelayed", 1.0f, [] { RaceHooks::displayRacingRaceEnd(false); });
        }
        return;
    }
    // Spends the extra life, so a later crash can end the ride unless the bike is given another.
    car->hasExtraLife = false;
    // The handle is captured instead of the pointer because the bike may be destroyed during the
    // 1.5 seconds; the callback then does nothing.
    engine::Handle<CarController> bike(car);
    invoke("realignCar", 1.5f, [bike] {
        if (CarController* b = bike.get()) b->realignCar();
    });
}

// Leaves a second between the crash and the results. The stop is queued ahead of the game-over
// step, which has the same delay.
void GameController::endGame() {
    invoke("stopCar", 1.0f, [] {
        if (CarController* car = carController.get()) car->stopCar();
    });
    invoke("displayGameOver", 1.0f, [this] { displayGameOver(); });
}

void GameController::displayRaceEnd(bool skipRace) {
    const GameType type = ApplicationData::currentGameType;
    // An online ride keeps its status here, and sendUnfinishedRideAsLost reads that status when
    // the player leaves.
    if (type != GameType::Multiplayer) setGameStatus(GameStatus::GAMEOVER);
    gameEnded.raise();
    if (RaceHooks::hideUI) RaceHooks::hideUI();
    displayFlagAnimation();
    if (type == GameType::Racing && RaceHooks::displayRacingRaceEnd) RaceHooks::displayRacingRaceEnd(skipRace);
    else if (type == GameType::Multiplayer && RaceHooks::displayOnlineRaceEnd) RaceHooks::displayOnlineRaceEnd();
}

void GameController::displayGameOver() {
    // Comes before the event and the screen so that both run with the final values already
    // prepared.
    prepareFinalValues();
    setGameStatus(GameStatus::GAMEOVER);
    gameEnded.raise();
    if (RaceHooks::hideUI) RaceHooks::hideUI();
    if (RaceHooks::displayGameOverScreen) RaceHooks::displayGameOverScreen(false);
    if (SoundController* s = soundController.get()) s->fadeOutMusicVolume();
}

void GameController::restartButtonClicked() {
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        if (multiplayerOpponentFinishTime > 0) GameControllerOnline::requestMultiplayerRematch();
        else if (RaceHooks::showPopup) RaceHooks::showPopup("warning", "pleasewaitopponent", nullptr);
        return;
    }
    bool fromPause = gameStatus() == GameStatus::PAUSED;
    // A tap on the pause panel's restart throws the run away, so the player confirms it first.
    if (fromPause && RaceHooks::showConfirmPopup) {
        // The popup can outlive this controller, so the callback holds a handle and checks it
        // before restarting.
        engine::Handle<GameController> self(this);
        RaceHooks::showConfirmPopup("pleaseconfirm", "areyousuretorestart", "cancel", "ok", [self] {
            // A confirmation left standing after the player resumed restarts nothing.
            const bool pauseOpen = !RaceHooks::isPauseOpen || RaceHooks::isPauseOpen();
            GameController* gc = self.get();
            if (gc && gameStatus() == GameStatus::PAUSED && pauseOpen) gc->restartRun(true);
        });
        return;
    }
    restartRun(fromPause);
}

void GameController::restartRun(bool fromPause) {
    if (fromPause) {
        if (RaceHooks::hidePause) RaceHooks::hidePause();
    } else if (RaceHooks::hideGameOverScreen) {
        RaceHooks::hideGameOverScreen();
    }
    // Set before the event so that handlers already see STARTING.
    setGameStatus(GameStatus::STARTING);
    gameRestarted.raise();
    playAgain();
    if (RaceHooks::displayUI) RaceHooks::displayUI();
    // Only a restart from the results screen is logged; one from the pause panel sends no event
    // here.
    if (!fromPause) {
        RaceData* race = currentRace();
        CarController* car = carController.get();
        CarData* record = car ? car->carData() : nullptr;
        Kestrona::Analytics::Analytics::LogEvent(
            "levelRestarted", {{"restart_screen", std::string("Gameover")},
                               {"mode", std::string(race ? enumName(race->raceMode) : "")},
                               {"race_type", std::string(enumName(ApplicationData::currentGameType))},
                               {"level_id", race ? std::to_string(race->id) : std::string()},
                               {"map", std::string(enumName(ApplicationData::currentLevelType))},
                               {"bike_id", record ? record->model : std::string()},
                               {"control_type", std::string(enumName(DataController::instance()->controlMode()))}});
    }
}

void GameController::playAgain() {
    // The time scale may still be changed from a stopped ride, and the new run has to start at
    // normal speed.
    engine::Time::setTimeScale(1);
    if (CarController* car = carController.get()) car->resetCar();
    if (RaceHooks::resetTraffic) RaceHooks::resetTraffic();
    if (RaceHooks::resetModeScreen) RaceHooks::resetModeScreen();
    resetProperties();
    carReady();
}

namespace {
// The first steps of every way out of the race scene.
void startLeaving() {
    AdDisplay::hideBanner();
    engine::Time::setTimeScale(1);
    if (RaceHooks::displayLoading) RaceHooks::displayLoading();
}

// An online ride left before its end counts as lost for the opponent's side too.
void sendUnfinishedRideAsLost() {
    if (GameController::gameStatus() == GameStatus::GAMEOVER) return;
    if (MultiplayerConnection* client = MultiplayerConnection::Instance())
        client->SaveGame(std::nullopt, std::nullopt, false, false);
}

void loadMenu() {
    KestronaTools::Tools::disableConnectionMonitor();
    engine::SceneManager::LoadScene("mainmenu");
}
}  // namespace

void GameController::nextButtonClicked() {
    startLeaving();
    // Each game type picks where the menu opens: online goes to multiplayer and a NormalRacing
    // race to the races, while other rides load the menu with no flag set here. Missions skip the
    // menu and return early, because continueNextMission loads a scene itself.
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        sendUnfinishedRideAsLost();
        ApplicationData::shouldForwardToMultiplayer = true;
    } else if (ApplicationData::currentGameType == GameType::Missions) {
        continueNextMission();
        return;
    } else if (RacingController* races = RacingController::instance();
               races && races->currentRacingType == RacingType::NormalRacing) {
        ApplicationData::shouldForwardToRaces = true;
    }
    loadMenu();
}

void GameController::homeButtonClicked() {
    // Read before the leaving steps run, so quit_screen reports the state in which the button was
    // pressed.
    const GameStatus atPress = gameStatus();
    startLeaving();
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        ApplicationData::shouldForwardToRooms = true;
        sendUnfinishedRideAsLost();
    }
    RaceData* race = currentRace();
    CarController* car = carController.get();
    CarData* record = car ? car->carData() : nullptr;
    Kestrona::Analytics::Analytics::LogEvent(
        "levelQuit", {{"mode", std::string(race ? enumName(race->raceMode) : "")},
                      {"race_type", std::string(enumName(ApplicationData::currentGameType))},
                      {"level_id", race ? std::to_string(race->id) : std::string()},
                      {"map", std::string(enumName(ApplicationData::currentLevelType))},
                      {"bike_id", record ? record->model : std::string()},
                      {"quit_screen", std::string(atPress == GameStatus::PAUSED ? "pause" : "gameover")},
                      {"control_type", std::string(enumName(DataController::instance()->controlMode()))}});
    loadMenu();
}

void GameController::highScoresClicked() {
    if (KestronaTools::PGS::IsSignedIn()) {
        KestronaTools::PGS::ShowLeaderboards();
    } else {
        // Stored before SignIn is called, so the task is already there when the success callback
        // arrives.
        taskAfterSignIn = TaskAfterSignIn::DISPLAYLEADERBOARDS;
        KestronaTools::PGS::SignIn();
    }
}

void GameController::garageClicked() {
    startLeaving();
    ApplicationData::shouldForwardToGarage = true;
    engine::SceneManager::LoadScene("mainmenu");
}

void GameController::continueNextMission() {
    engine::Time::setTimeScale(1);
    if (RaceHooks::displayLoading) RaceHooks::displayLoading();
    if (CarController* car = carController.get()) car->resetCar();
    if (RaceHooks::resetTraffic) RaceHooks::resetTraffic();
    if (RaceHooks::resetModeScreen) RaceHooks::resetModeScreen();
    // Empty when the hook is unset or reports no mission; both cases lead back to the menu.
    const auto place = RaceHooks::currentMissionPlace ? RaceHooks::currentMissionPlace() : std::nullopt;
    if (!place) {
        engine::Debug::LogWarning("No mission left to ride; back to the menu");
        loadMenu();
        return;
    }
    const auto weather = static_cast<WeatherType>(engine::Random::Range(0, 3));
    DataController& data = *DataController::instance();
    // The map, lane, weather and type are written twice: to the DataController as the player's
    // selection and to ApplicationData as the current ride. Change both together, or the two
    // disagree when the game scene loads.
    data.setSelectedWeatherForLevel(place->map, weather);
    data.setSelectedGameType(GameType::Missions);
    data.setSelectedLevel(place->map);
    ApplicationData::currentGameType = GameType::Missions;
    ApplicationData::currentLevelType = place->map;
    ApplicationData::currentWeatherType = weather;
    const LaneType lane = place->wrongLane ? LaneType::Twoway : LaneType::Oneway;
    data.setSelectedLaneType(lane);
    ApplicationData::currentLaneType = lane;
    engine::SceneManager::LoadScene("game");
}

void GameController::authenticationSucceeded(const std::string&) {
    if (taskAfterSignIn == TaskAfterSignIn::DISPLAYLEADERBOARDS) KestronaTools::PGS::ShowLeaderboards();
    // Cleared whichever task was set, so a later sign-in does not open the leaderboards again.
    taskAfterSignIn = TaskAfterSignIn::NONE;
}

// Connection changes matter only online. A loss starts a four-second countdown, and a return
// within that time cancels it: back after 3 seconds, the ride goes on; still gone after 4, it
// ends.
void GameController::connectivityChanged(bool connected) {
    if (ApplicationData::currentGameType != GameType::Multiplayer) return;
    if (connected) hideConnectionLost();
    else displayConnectionLostAndEndGame();
}

void GameController::displayConnectionLostAndEndGame() {
    if (connectionLostEnumerator.isRunning()) return;
    connectionLostEnumerator = startRoutine(connectionLost());
}

engine::Routine GameController::connectionLost() {
    if (auto* label = connectionLostLabel.get()) label->SetActive(true);
    co_await engine::WaitForSeconds{4.0f};
    if (auto* label = connectionLostLabel.get()) label->SetActive(false);
    // Emptied before the ride is ended, so the handle no longer refers to this finishing
    // countdown.
    connectionLostEnumerator = {};
    endMultiplayerGameWithDisconnect();
}

void GameController::hideConnectionLost() {
    if (!connectionLostEnumerator.isRunning()) return;
    stopRoutine(connectionLostEnumerator);
    // The stopped routine never reaches its own line that hides the label, so it is hidden here.
    if (auto* label = connectionLostLabel.get()) label->SetActive(false);
    connectionLostEnumerator = {};
}

void GameController::endMultiplayerGameWithDisconnect() {
    // Setting GAMEOVER first means that when the popup's callback runs homeButtonClicked, no lost
    // ride is saved and quit_screen reads "gameover".
    setGameStatus(GameStatus::GAMEOVER);
    // Freezes the ride behind the popup; startLeaving sets the scale back to 1 when
    // homeButtonClicked runs.
    engine::Time::setTimeScale(0);
    if (RaceHooks::showPopup) RaceHooks::showPopup("connectionlost", "youaredisconnected", [this] { homeButtonClicked(); });
}

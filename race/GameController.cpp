/*
 * Sets up a race, holds its shared state and moves it between starting, running and paused. start
 * settles the game type, then builds traffic, weather, theme, bikes and finish line;
 * resetProperties clears the values of the last run and carReady wakes everything and starts the
 * clock. The status is STARTING until screenTimerEnded makes it INGAME, and a resume after a pause
 * ends in that same method. Scores, clocks and bike handles are static, so other classes read them
 * without an instance, and resetStatics has to clear them before an engine reset.
 */
#include "race/GameController.h"

#include <algorithm>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "core/SoundController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/InputController.h"
#include "race/LevelController.h"
#include "race/TrafficController.h"
#include "race/RaceHooks.h"
#include "services/Analytics.h"
#include "services/KestronaManager.h"
#include "services/AdDisplay.h"

VANTORIA_REGISTER_COMPONENT(GameController);

namespace {
constexpr float kFinishLineHeight = 0.02f;
// A line that is not wanted yet is parked far behind the start instead of being switched off;
// showFinishLine later only has to move it.
constexpr float kFinishLineHidden = -3000;

// Runs while the program loads, before any controller exists. The events are static, so the
// pointers handed over stay valid whichever instance is alive.
const bool kRaceStatics = [] {
    SoundController::raceEvents = {&GameController::gamePaused, &GameController::gameResumed, &GameController::gameRestarted};
    // Race state and hooks are static and would outlive an engine reset, so both are cleared just
    // before one.
    engine::Engine::beforeReset().add([] {
        GameController::resetStatics();
        RaceHooks::reset();
    });
    return true;
}();

// Null when there is no racing controller or no race is chosen; callers have to test it.
RaceData* currentRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

// Null both when the hook is not set and when it reports no match.
OnlineMatch* onlineMatch() { return RaceHooks::onlineMatch ? RaceHooks::onlineMatch() : nullptr; }

// Content a race can run without (effects, finish line); a missing one is worth one line.
engine::GameObject* createOptional(const std::string& path) {
    if (!engine::Resources::exists(path)) {
        engine::Debug::LogWarning("Race resource '" + path + "' is missing");
        return nullptr;
    }
    return engine::Instantiate(path);
}
}  // namespace

// Goes further than resetProperties: it also drops the listeners of the events, the bike handles,
// the recorded online data and the instance itself. Anything that listens has to add itself again
// afterwards.
void GameController::resetStatics() {
    for (auto* e : {&gamePaused, &gameResumed, &gameStarted, &gameEnded, &gameRestarted}) e->clear();
    gameStatus_ = GameStatus::INGAME;
    inRaceScene = false;
    nitroLetGoWhileStopped_ = frontLiftLetGoWhileStopped_ = false;
    gameStartTime = timePaused = selfScore = opponentScore = 0;
    // Multipliers rest at 1, not 0, so that they leave a score unchanged.
    selfScoreMultiplier = opponentScoreMultiplier = maxScoreMultiplier = 1;
    lastSelfNearPassTime = lastOpponentNearPassTime = currentHighSpeedDuration = currentOppositeLaneDuration = 0;
    willDisplayTutorialForHighSpeed = willDisplayTutorialForFrontLift = willDisplayTutorialForNitro = false;
    crashCount = 0;
    nitroTimeLeft = nitroTotalTime = 0;
    isfrontLiftActive = isfrontLiftDown = isNitroActive = isNitroDown = isNitroUsed = isBrakeUsed = false;
    eliminatedPolice = 0;
    elapsedTimeFromStartGame = 0;
    nearPassBusCount = nearPassTruckCount = nearPassWhileWheelieCount = finalNearPassCount = 0;
    finalHighspeedDuration = finalFrontliftDuration = finalWrongLaneDuration = finalMaxSpeed = 0;
    finalDistance = finalScore = 0;
    finalXP = finalEliminatedPolice = 0;
    ticketContinueLimit = 1;
    ticketContinueCount = 0;
    customizedGame = false;
    carController.reset();
    opponentController.reset();
    multiplayerSelfFinishTime = multiplayerOpponentFinishTime = multiplayerRealFinishTime = 0;
    isRecording = true;
    multiplayerDataCar.clear();
    multiplayerDataEvents.clear();
    nextIngameData.reset();
    connectionLostEnumerator = {};
    rematchEnumerator = {};
    opponentRematchEnumerator = {};
    _instance.clear();
}

// Seconds since carReady set gameStartTime. applicationPaused moves that start forward to leave
// out time spent away from an online match.
float GameController::gameTime() { return engine::Time::time() - gameStartTime; }

void GameController::readFields(engine::FieldReader& r) {
    r.read("finishLineTemplate", finishLineTemplate);
    r.read("flagAnimator", flagAnimator);
    r.read("flagCamera", flagCamera);
    r.read("waitingOpponentGO", waitingOpponentGO);
    r.read("connectionLostLabel", connectionLostLabel);
    r.read("roadSpecularShader", roadSpecularShader);
    r.read("roadReflectiveSpecularShader", roadReflectiveSpecularShader);
    r.read("skyBoxShader", skyBoxShader);
    r.read("unlitTextureShader", unlitTextureShader);
}

void GameController::awake() {
    _instance.set(this);
    SoundController::raceEvents = {&gamePaused, &gameResumed, &gameRestarted};
    soundController.reset(SoundController::instance());
    inRaceScene = true;
}

void GameController::onDestroy() {
    // The handle of the instance going away already reads none; another live one keeps the race.
    GameController* current = _instance.peek();
    if (!current || current == this) inRaceScene = false;
}

// Each add here has its matching remove in onDisable. Keep the two lists in step: a handler left
// behind would still be called on a controller that is disabled or gone.
void GameController::onEnable() {
    InputController::frontLiftPressed.add(this, &GameController::frontLiftPressed);
    InputController::frontLiftReleased.add(this, &GameController::frontLiftReleased);
    InputController::nitroPressed.add(this, &GameController::nitroPressed);
    InputController::nitroReleased.add(this, &GameController::nitroReleased);
    InputController::brakeButtonPressed.add(this, &GameController::brakePressed);
    InputController::brakeButtonReleased.add(this, &GameController::brakeReleased);
    InputController::pausePressed.add(this, &GameController::pauseButtonClicked);
    InputController::resumePressed.add(this, &GameController::resumeButtonClicked);
    InputController::settingsPressed.add(this, &GameController::settingsButtonClicked);
    InputController::restartPressed.add(this, &GameController::restartButtonClicked);
    InputController::nextPressed.add(this, &GameController::nextButtonClicked);
    InputController::homePressed.add(this, &GameController::homeButtonClicked);
    InputController::highScoresPressed.add(this, &GameController::highScoresClicked);
    InputController::garagePressed.add(this, &GameController::garageClicked);
    KestronaManager::authenticationSucceededEvent.add(this, &GameController::authenticationSucceeded);
    KestronaManager::connectivityChangedEvent.add(this, &GameController::connectivityChanged);
}

void GameController::onDisable() {
    InputController::frontLiftPressed.remove(this, &GameController::frontLiftPressed);
    InputController::frontLiftReleased.remove(this, &GameController::frontLiftReleased);
    InputController::nitroPressed.remove(this, &GameController::nitroPressed);
    InputController::nitroReleased.remove(this, &GameController::nitroReleased);
    InputController::brakeButtonPressed.remove(this, &GameController::brakePressed);
    InputController::brakeButtonReleased.remove(this, &GameController::brakeReleased);
    InputController::pausePressed.remove(this, &GameController::pauseButtonClicked);
    InputController::resumePressed.remove(this, &GameController::resumeButtonClicked);
    InputController::settingsPressed.remove(this, &GameController::settingsButtonClicked);
    InputController::restartPressed.remove(this, &GameController::restartButtonClicked);
    InputController::nextPressed.remove(this, &GameController::nextButtonClicked);
    InputController::homePressed.remove(this, &GameController::homeButtonClicked);
    InputController::highScoresPressed.remove(this, &GameController::highScoresClicked);
    InputController::garagePressed.remove(this, &GameController::garageClicked);
    KestronaManager::authenticationSucceededEvent.remove(this, &GameController::authenticationSucceeded);
    KestronaManager::connectivityChangedEvent.remove(this, &GameController::connectivityChanged);
}

void GameController::start() {
    if (engine::Resources::exists("Particles/crashParticle")) {
        if (auto* p = engine::Instantiate("Particles/crashParticle")) {
            crashParticleGO.reset(p);
            crashParticle.reset(p->GetComponentInChildren<engine::ParticleSystem>(true));
        }
    } else {
        engine::Debug::LogWarning("Race resource 'Particles/crashParticle' is missing");
    }
    // The recording is emptied here and not in resetProperties, which leaves the recorded data
    // alone.
    isRecording = true;
    multiplayerDataCar.clear();
    multiplayerDataEvents.clear();

    DataController* data = DataController::instance();
    ApplicationData::playerCar = data->lastSelectedCarModel();
    // Has to come before the rest, since traffic, weather, finish line and bikes all depend on the
    // game type settled here.
    resolveGameType();

    const bool online = ApplicationData::currentGameType == GameType::Multiplayer;
    const std::string trafficPath = online ? "General/MultiPlayerTrafficController" : "General/TrafficController";
    if (auto* traffic = createOptional(trafficPath)) {
        // Woken with the bike ready (carReady); the traffic reads the bike when it starts.
        traffic->SetActive(false);
        trafficObject_.reset(traffic);
        // The typed handle is filled only offline. Code that has to work in both cases, such as
        // carReady, uses trafficObject_.
        if (!online) trafficController.reset(traffic->GetComponent<TrafficController>());
    }

    // Weather goes before the theme because, outside racing, it also stores the chosen level, and
    // createTheme builds its path from that level.
    bool wet = createWeather();
    createTheme();
    if (wet) engine::RenderSettings::setFogDensity(0.007f);
    if (LevelController* level = levelController.get()) {
        if (wet) level->hideSkyLight();
        const std::string& road = wet ? roadReflectiveSpecularShader : roadSpecularShader;
        // Winter keeps the road shader it came with. Elsewhere a wet road takes the reflective
        // shader, and an empty or unknown shader name changes nothing.
        if (level->roadMaterial && ApplicationData::currentLevelType != LevelType::Winter && !road.empty())
            if (engine::Shader* shader = engine::Shader::Find(road)) level->roadMaterial->setShader(shader);
    }
    // The race camera's sky object takes the unlit or the sky-box shader.
    if (RaceHooks::applyWeatherShaders) RaceHooks::applyWeatherShaders(wet);

    // Made after game type and weather are known: the bike reads them for its start lane and its
    // headlight.
    CarController* car = CarController::InstantiatePlayer(ApplicationData::playerCar);
    carController.reset(car);
    if (!car) engine::Debug::LogError("Race has no bike: 'Cars/" + ApplicationData::playerCar + "' could not be made");

    if (online) {
        OnlineMatch* match = onlineMatch();
        // A match with a target below 1 gets no finish line.
        if (match && match->TargetDistance >= 1) createFinishLine();
        CarController* opp = match ? CarController::InstantiateOpponent(match->CarModel, match->ColorID, match->DecalID, match->TireID) : nullptr;
        opponentController.reset(opp);
        // Player 1 rides at x 1.75 and the other at -1.75, with the opponent on the opposite side.
        // Both devices therefore show the same layout: for player 2, self is at -1.75 and the
        // opponent at 1.75. Without a match the player takes the side of player 1.
        float selfX = (!match || match->IsPlayer1) ? 1.75f : -1.75f;
        if (car) car->transform().setPosition({selfX, 0, 0});
        if (opp) opp->transform().setPosition({-selfX, 0, 0});
    } else {
        // Elimination races get no finish line, and neither do the game types other than racing on
        // this branch.
        RaceData* race = currentRace();
        if (ApplicationData::currentGameType == GameType::Racing && race && race->raceMode != RaceMode::Elimination)
            createFinishLine();
        if (car) car->realignPosition(true);
    }

    // Comes after bike and finish line exist, since it fills the nitro from the bike's record and
    // places the line. carReady follows, so nothing is woken with values from an earlier run.
    resetProperties();
    carReady();
    // Left to the end, when the shaders of bikes, road and effects are loaded, to avoid stutter
    // when they are first drawn.
    engine::Shader::WarmupAllShaders();
}

// Turns the customizable mode into one of the real game types, so currentGameType is never
// Customizable after this call. customizedGame remembers where it came from, and createWeather
// uses that to read the weather from the custom settings.
void GameController::resolveGameType() {
    DataController* data = DataController::instance();
    GameType selected = data->selectedGameType();
    customizedGame = selected == GameType::Customizable;
    if (!customizedGame) {
        ApplicationData::currentGameType = selected;
    } else if (data->customizableModeIsRacing()) {
        ApplicationData::currentGameType = GameType::Racing;
        ApplicationData::currentLaneType = LaneType::Oneway;
    } else if (data->customizableModePoliceRate() > 0) {
        ApplicationData::currentGameType = GameType::Police;
        ApplicationData::currentLaneType = LaneType::Oneway;
    } else {
        ApplicationData::currentGameType = GameType::FreeRide;
        ApplicationData::currentLaneType = data->selectedLaneType();
    }
}

// Returns whether the road is wet, and does so even when the effect resource is missing, so fog
// and road shader still match the weather. Outside racing it also stores level, weather and lane
// type for the steps that follow.
bool GameController::createWeather() {
    DataController* data = DataController::instance();
    bool snow = false, rain = false;
    if (ApplicationData::currentGameType == GameType::Racing) {
        racingController.reset(RacingController::instance());
        // Snow wins when a race has both flags set; without a race it stays dry.
        if (RaceData* race = currentRace()) {
            snow = race->snow;
            rain = !snow && race->rain;
        }
    } else {
        LevelType level = data->selectedLevel();
        ApplicationData::currentLevelType = level;
        ApplicationData::currentWeatherType = data->getSelectedWeatherForLevel(level);
        // Police games are one-way whatever lane type was selected. This gives the same lane types
        // as resolveGameType for customized police and free-ride games.
        ApplicationData::currentLaneType =
            ApplicationData::currentGameType == GameType::Police ? LaneType::Oneway : data->selectedLaneType();
        if (customizedGame) {
            // Any mode other than "snow" or "rain" leaves the road dry.
            std::string mode = data->customizableModeWeatherMode();
            snow = mode == "snow";
            rain = mode == "rain";
        } else if (level == LevelType::Winter) {
            // In winter, day brings snow and night brings rain. Other levels stay dry unless the
            // game is customized.
            snow = ApplicationData::currentWeatherType == WeatherType::Day;
            rain = ApplicationData::currentWeatherType == WeatherType::Night;
        }
    }
    if (snow || rain) {
        if (auto* effect = createOptional(snow ? "Effects/Snow" : "Effects/Rain")) {
            weatherObject_.reset(effect);
            if (RaceHooks::setWeatherQuality) RaceHooks::setWeatherQuality(effect, data->qualityLevel());
        }
    }
    return snow || rain;
}

void GameController::createTheme() {
    std::string map(enumName(ApplicationData::currentLevelType));
    // Drops every '2' from the level name so that a second variant shares its map: a level called
    // City2 would load "Theme/City".
    map.erase(std::remove(map.begin(), map.end(), '2'), map.end());
    if (auto* theme = createOptional("Theme/" + map)) {
        themeObject_.reset(theme);
        levelController.reset(theme->GetComponentInChildren<LevelController>(true));
    }
}

void GameController::createFinishLine() {
    if (auto* line = createOptional(finishLineTemplate)) finishLine.reset(line);
}

// Without the hook the length is 0, and placeFinishLine then keeps the line hidden for any
// distance from 0 up.
float GameController::levelLength() const { return RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f; }

// Puts the line on the road only if its distance falls within the level's length; a farther one
// waits at the hidden spot. Game types other than racing and multiplayer leave it where it is.
void GameController::placeFinishLine() {
    engine::GameObject* line = finishLine.get();
    if (!line) return;
    float distance = 0;
    if (ApplicationData::currentGameType == GameType::Racing) {
        RaceData* race = currentRace();
        if (!race) return;
        distance = race->distance;
    } else if (ApplicationData::currentGameType == GameType::Multiplayer) {
        OnlineMatch* match = onlineMatch();
        if (!match) return;
        // The target is scaled by 1000 before the comparison. A target of 2 becomes 2000, which is
        // hidden on a level of length 1500 and placed on one of 2500.
        distance = static_cast<float>(match->TargetDistance) * 1000;
    } else {
        return;
    }
    line->transform().setPosition({0, kFinishLineHeight, distance < levelLength() ? distance : kFinishLineHidden});
}

// Also works without a live controller: the shared values are reset, and only the steps that need
// the instance are skipped.
void GameController::resetProperties() {
    GameController* gc = instance();
    if (gc) {
        // Routines and delayed calls of the last run are stopped before the values change, so none
        // of them can write into the new run.
        gc->stopAllRoutines();
        gc->cancelInvoke();
    }
    // Any earlier PAUSED is overwritten here, so the next screenTimerEnded raises gameStarted and
    // not gameResumed.
    setGameStatus(GameStatus::STARTING);
    InputController::isGasPressed = false;
    InputController::isBrakePressed = false;
    if (RaceHooks::showMissionStats) RaceHooks::showMissionStats(false);
    if (gc) gc->isMissionFinished = false;
    CarController* car = carController.get();
    if (car) {
        car->carStatus = CarStatus::NORMAL;
        car->currentGasDuration = 0;
        car->maxGasDuration = 0;
    }

    crashCount = 0;
    selfScore = 0;
    finalNearPassCount = 0;
    finalHighspeedDuration = 0;
    finalFrontliftDuration = 0;
    currentOppositeLaneDuration = 0;
    currentHighSpeedDuration = 0;
    finalWrongLaneDuration = 0;
    lastSelfNearPassTime = 0;
    // The count of continues starts over, but ticketContinueLimit keeps its value.
    ticketContinueCount = 0;
    multiplayerSelfFinishTime = 0;
    multiplayerOpponentFinishTime = 0;
    // The opponent's replay and the online clocks belong to one match.
    multiplayerRealFinishTime = 0;
    nextIngameData.reset();
    opponentScore = 0;
    opponentScoreMultiplier = 1;
    lastOpponentNearPassTime = 0;
    timePaused = 0;
    eliminatedPolice = 0;
    elapsedTimeFromStartGame = 0;
    nearPassBusCount = 0;
    nearPassTruckCount = 0;
    nearPassWhileWheelieCount = 0;
    selfScoreMultiplier = 1;
    maxScoreMultiplier = 1;
    isfrontLiftActive = false;
    isNitroUsed = false;
    isBrakeUsed = false;
    isNitroDown = false;
    isNitroActive = false;
    isfrontLiftDown = false;
    // Releases remembered from the last run are dropped, or screenTimerEnded would replay them at
    // the start of this one.
    nitroLetGoWhileStopped_ = false;
    frontLiftLetGoWhileStopped_ = false;

    RaceData* race = currentRace();
    // A race without nitro gets an empty tank with a total of 0 as well, so code that divides by
    // the total has to allow for that.
    if (ApplicationData::currentGameType == GameType::Racing && race && race->raceMode == RaceMode::NoNitro) {
        nitroTotalTime = nitroTimeLeft = 0;
    } else {
        // Without a bike the record comes from the catalogue by model name, and with no record the
        // nitro is 0. Total and remaining time start equal, which means a full tank.
        CarData* record = car ? car->carData() : ApplicationData::getCarWithModel(ApplicationData::playerCar);
        nitroTotalTime = nitroTimeLeft = record ? record->upgradedNitro() : 0.0f;
    }

    if (gc) {
        gc->placeFinishLine();
        if (SoundController* s = gc->soundController.get()) s->fadeInMusicVolume();
    }
    AdDisplay::cacheInterstitial();
}

// Wakes bikes, theme and sound, takes the start time and only then wakes the traffic, which needs
// the bike to be ready.
void GameController::carReady() {
    const GameType type = ApplicationData::currentGameType;
    if (type == GameType::Multiplayer) {
        if (CarController* opp = opponentController.get()) opp->setEnabled(true);
    } else if (type == GameType::Missions) {
        std::optional<int32_t> mission = RaceHooks::currentMissionId ? RaceHooks::currentMissionId() : std::nullopt;
        // A mission without an id is logged as "100".
        Kestrona::Analytics::Analytics::LogEvent("missionStarted", {{"mission", mission ? std::to_string(*mission) : std::string("100")}});
    }

    if (CarController* car = carController.get()) car->setEnabled(true);
    if (auto* theme = themeObject_.get()) theme->SetActive(true);
    if (SoundController* s = soundController.get()) s->setEnabled(true);
    if (RaceHooks::hideLoading) RaceHooks::hideLoading();

    // gameTime() counts from this moment, while the status is still STARTING.
    gameStartTime = engine::Time::time();

    DataController* data = DataController::instance();
    if (auto* traffic = trafficObject_.get()) traffic->SetActive(true);
    if (RaceHooks::enableTraffic) RaceHooks::enableTraffic(true);
    if (type == GameType::Multiplayer) {
        // Online matches show none of these tutorials, so flags left from an offline race are
        // cleared.
        willDisplayTutorialForHighSpeed = false;
        willDisplayTutorialForFrontLift = false;
        willDisplayTutorialForNitro = false;
    } else {
        // Flags are only raised here, never lowered: one that is already set stays set.
        if (data->shouldDisplayTutorialForHighSpeed()) willDisplayTutorialForHighSpeed = true;
        if (data->shouldDisplayTutorialForFrontLift()) willDisplayTutorialForFrontLift = true;
        if (data->shouldDisplayTutorialForNitro()) willDisplayTutorialForNitro = true;
    }

    if (RaceHooks::startTimer) RaceHooks::startTimer();
    DataController::setPlayCount(DataController::playCount() + 1);
}

void GameController::screenTimerEnded() {
    if (ApplicationData::currentGameType == GameType::Multiplayer && !MultiplayerConnection::isConnected)
        displayConnectionLostAndEndGame();
    engine::Time::setTimeScale(1);
    if (DataController::instance()->shouldDisplayTutorialForControls() && RaceHooks::displayControlsTutorial)
        RaceHooks::displayControlsTutorial();
    // The old status has to be read before it is overwritten, as it alone tells a resume from a
    // first start.
    GameStatus was = gameStatus();
    setGameStatus(GameStatus::INGAME);
    // A button let go while the race stood still was only noted. Its release is replayed now,
    // after the status has become INGAME, so that nitro or front lift does not stay held.
    if (nitroLetGoWhileStopped_) nitroReleased();
    if (frontLiftLetGoWhileStopped_) frontLiftReleased();
    // The event comes last, so listeners already find the status INGAME and time running.
    if (was == GameStatus::PAUSED) gameResumed.raise();
    else gameStarted.raise();
}

void GameController::pauseButtonClicked() {
    // The final values are taken before time stops and the status changes, so the pause screen
    // shows the race as it stood.
    prepareFinalValues();
    engine::Time::setTimeScale(0);
    setGameStatus(GameStatus::PAUSED);
    if (RaceHooks::displayPause) RaceHooks::displayPause();
    gamePaused.raise();
}

void GameController::resumeButtonClicked() {
    // Only starts the timer and closes the pause screen. Status and time scale stay as they are
    // until screenTimerEnded, which sees PAUSED and raises gameResumed.
    if (RaceHooks::startTimer) RaceHooks::startTimer();
    if (RaceHooks::hidePause) RaceHooks::hidePause();
}

void GameController::settingsButtonClicked() {
    if (RaceHooks::displaySettings) RaceHooks::displaySettings();
}

// An online match cannot stand still for one player, so time away is measured and either taken out
// of the clock or ends the match. Offline, leaving opens the pause screen, and coming back does
// nothing by itself: the player has to resume.
void GameController::applicationPaused(bool paused) {
    // Real time is used because the game's own clock depends on the time scale.
    const float now = engine::Time::realtimeSinceStartup();
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        // A finished match can no longer be lost by leaving the app.
        if (gameStatus() == GameStatus::GAMEOVER) return;
        if (paused) {
            timePaused = now;
            return;
        }
        // A resume without a recorded pause has nothing to take out of the race clock.
        if (timePaused <= 0) return;
        float away = now - timePaused;
        // Zeroed so that a second resume without a new pause is turned away by the test above.
        timePaused = 0;
        // Away from 100 to 102 moves the start time forward by 2, so gameTime() does not count
        // those seconds. Away until 104 is over the limit and ends the match; exactly 3 seconds
        // still goes on.
        if (away > 3.0f) endMultiplayerGameWithDisconnect();
        else gameStartTime += away;
        return;
    }
    // Only a running race is paused. With the continue offer open the pause screen stays closed,
    // so the two do not overlap.
    bool offerOpen = RaceHooks::isContinueOfferOpen && RaceHooks::isContinueOfferOpen();
    if (paused && gameStatus() == GameStatus::INGAME && !offerOpen) pauseButtonClicked();
}

void GameController::tutorialEnded() {
    engine::Time::setTimeScale(1);
    // Online, the traffic is left alone and only the time scale is restored.
    if (ApplicationData::currentGameType != GameType::Multiplayer) {
        if (auto* traffic = trafficObject_.get()) traffic->SetActive(true);
        if (RaceHooks::enableTraffic) RaceHooks::enableTraffic(true);
    }
}

void GameController::highSpeedTutorialEnded() {
    if (RaceHooks::startTimer) RaceHooks::startTimer();
}

void GameController::frontLiftTutorialEnded() {}

void GameController::nitroTutorialEnded() {}

// Moves the line to the given z without comparing it to the level length, so the caller has to
// pass a place that is on the road.
void GameController::showFinishLine(float distance) {
    if (auto* line = finishLine.get()) line->transform().setPosition({0, kFinishLineHeight, distance});
}

// One effect serves both bikes, so a new crash takes it away from the earlier one. It is placed at
// the crash point first and then hung under the bike, so that it travels along; without that bike
// it keeps its former parent.
void GameController::playCrashParticleAtPos(engine::Vector3 position, bool isSelf) {
    engine::GameObject* effect = crashParticleGO.get();
    if (!effect) return;
    effect->transform().setPosition(position);
    CarController* bike = isSelf ? carController.get() : opponentController.get();
    if (bike) effect->setParent(bike->gameObject(), true);
    if (engine::ParticleSystem* p = crashParticle.get()) {
        // Stopping first makes a second crash start the effect from the beginning, even while it
        // is still playing.
        p->Stop(true);
        p->Play(true);
    }
}

void GameController::displayFlagAnimation() {
    if (auto* cam = flagCamera.get()) cam->SetActive(true);
    if (auto* anim = flagAnimator.get()) anim->Play("flagAnimation");
}

// Only the camera is switched off; the animator is left alone, and displayFlagAnimation starts the
// clip again by name.
void GameController::hideFlagAnimation() {
    if (auto* cam = flagCamera.get()) cam->SetActive(false);
}

/*
 * Keeps a fallback for the in-game menu state and clears the hooks that other parts of the game
 * install. The setter and the getter each prefer their hook and otherwise share the menuInGame
 * flag, so the two agree when both hooks are set or neither is.
 */
#include "race/RaceHooks.h"


// With a hook installed the flag stays untouched, so removing that hook later does not reveal a
// state that was entered through it.
void RaceHooks::enterMenuStateInGame() {
    if (setMenuStateInGame) setMenuStateInGame();
    else menuInGame = true;
}

// An installed hook has the final word, even if menuInGame was raised before it was set.
bool RaceHooks::menuStateInGame() { return isMenuStateInGame ? isMenuStateInGame() : menuInGame; }

// Callers test a hook before calling it, so emptying them here brings back the neutral answers.
// The screenTimerBegan event is not part of this and keeps its listeners.
void RaceHooks::reset() {
    menuInGame = false;
    setMenuStateInGame = nullptr;
    isMenuStateInGame = nullptr;
    onlineMatch = nullptr;
    isConnected = nullptr;
    enableModeScreens = nullptr;
    enableRaceScreens = nullptr;
    showMissionStats = nullptr;
    currentMissionId = nullptr;
    hideLoading = nullptr;
    startTimer = nullptr;
    displayPause = nullptr;
    hidePause = nullptr;
    displaySettings = nullptr;
    displayControlsTutorial = nullptr;
    isContinueOfferOpen = nullptr;
    displayBrokenGlass = nullptr;
    isTutorialOpen = nullptr;
    closeActiveTutorial = nullptr;
    isStandingsOpen = nullptr;
    standingsContinue = nullptr;
    isSettingsOpen = nullptr;
    hideSettings = nullptr;
    isResultsOpen = nullptr;
    isPauseOpen = nullptr;
    tutorialStep = nullptr;
    tutorialButtonClicked = nullptr;
    hideUI = nullptr;
    displayUI = nullptr;
    displayGameOverScreen = nullptr;
    hideGameOverScreen = nullptr;
    displayContinueOffer = nullptr;
    setRaceBonus = nullptr;
    displayRacingRaceEnd = nullptr;
    displayOnlineRaceEnd = nullptr;
    resetModeScreen = nullptr;
    leaveRace = nullptr;
    displayLoading = nullptr;
    currentMissionPlace = nullptr;
    authenticationSucceeded = nullptr;
    showPopup = nullptr;
    showConfirmPopup = nullptr;
    displayHighSpeedTip = nullptr;
    displayFrontLiftTip = nullptr;
    displayNitroTip = nullptr;
    playNearMissAnimation = nullptr;
    feedMission = nullptr;
    recordLift = nullptr;
    recordNitro = nullptr;
    recordMultiplier = nullptr;
    recordCrash = nullptr;
    flingVehicle = nullptr;
    onlineStep = nullptr;
    shakeCamera = nullptr;
    applyWeatherShaders = nullptr;
    setWeatherQuality = nullptr;
    isGod = nullptr;
    levelLength = nullptr;
    moveTrafficToStart = nullptr;
    resetTraffic = nullptr;
    enableTraffic = nullptr;
    resetAllPoliceAIs = nullptr;
    resetCamera = nullptr;
}

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Enums.h"
#include "platform/Event.h"

namespace engine {
class GameObject;
}
class AIController;

// Calls from the race core into screens and services that live elsewhere (menu shell, HUD,
// pause panel, tutorial, online client, cameras, invulnerability timer). Each owner sets its
// hook when it exists; an unset hook does nothing and answers the neutral value noted.
struct OnlineMatch {
    int32_t GameID = 0;
    bool IsPlayer1 = true;
    bool SelfFinished = false;
    int32_t TargetDistance = 0;  // km of the selected room
    std::string CarModel;  // the opponent's bike
    int32_t ColorID = 0;
    int32_t DecalID = 0;
    int32_t TireID = 0;
};

struct RaceHooks {
    // Online client: the current match, or none.
    static inline std::function<OnlineMatch*()> onlineMatch;

    // Race screens.
    static inline std::function<void(bool)> showMissionStats;
    static inline std::function<std::optional<int32_t>()> currentMissionId;
    static inline std::function<void()> hideLoading;
    static inline std::function<void()> displayLoading;  // the plain loading overlay
    static inline std::function<void()> startTimer;  // HUD countdown; it ends in screenTimerEnded
    static inline std::function<void()> displayPause;
    static inline std::function<void()> hidePause;
    static inline std::function<void()> displaySettings;
    static inline std::function<void()> displayControlsTutorial;
    static inline std::function<bool()> isContinueOfferOpen;
    static inline std::function<void(bool isLeft)> displayBrokenGlass;

    // Overlays the back key closes first, in this order; the controls tutorial's step counter.
    static inline std::function<bool()> isTutorialOpen;
    static inline std::function<void()> closeActiveTutorial;
    static inline std::function<bool()> isStandingsOpen;
    static inline std::function<void()> standingsContinue;
    static inline std::function<bool()> isSettingsOpen;
    static inline std::function<void()> hideSettings;
    static inline std::function<bool()> isResultsOpen;
    static inline std::function<bool()> isPauseOpen;
    static inline std::function<int32_t()> tutorialStep;  // unset: no tutorial
    static inline std::function<void()> tutorialButtonClicked;
    static inline std::function<void()> hideUI;
    static inline std::function<void()> displayUI;
    static inline std::function<void(bool missionCompleted)> displayGameOverScreen;
    static inline std::function<void()> hideGameOverScreen;
    static inline std::function<void(bool isSecondChance)> displayContinueOffer;
    static inline std::function<void(bool bonus)> setRaceBonus;
    static inline std::function<void(bool skipRace)> displayRacingRaceEnd;
    static inline std::function<void()> displayOnlineRaceEnd;
    static inline std::function<void()> resetModeScreen;  // standings, online screen or mission bar
    // The shared popup, worded by term: one yellow "ok" button with the action (or none), or a
    // grey cancel button without action beside a yellow confirm button with the action.
    static inline std::function<void(const std::string& titleTerm, const std::string& messageTerm,
                                     std::function<void()> okAction)> showPopup;
    static inline std::function<void(const std::string& titleTerm, const std::string& messageTerm,
                                     const std::string& cancelTerm, const std::string& confirmTerm,
                                     std::function<void()> confirmAction)> showConfirmPopup;

    // Tips of the controls tutorial, the HUD's near-pass text, the missions feed.
    static inline std::function<void()> displayHighSpeedTip;
    static inline std::function<void()> displayFrontLiftTip;
    static inline std::function<void()> displayNitroTip;
    static inline std::function<void(float direction, int32_t points)> playNearMissAnimation;
    static inline std::function<void()> feedMission;
    // Where the current mission is ridden, for the next-mission button; nothing once all are won.
    struct MissionPlace {
        LevelType map = LevelType::Village;
        bool wrongLane = false;  // the mission has a wrong-lane time rule
    };
    static inline std::function<std::optional<MissionPlace>()> currentMissionPlace;

    // Online ride: recording of the player's events, the finish test and the opponent's events.
    static inline std::function<void(bool isOn)> recordLift;
    static inline std::function<void(bool isOn)> recordNitro;
    static inline std::function<void(int32_t multiplier)> recordMultiplier;
    static inline std::function<void(CollisionType type, AIController* ai, bool crashed)> recordCrash;
    static inline std::function<void()> onlineStep;

    // The HUD's countdown has begun; the race camera and input start their intro from it.
    static inline engine::Event<> screenTimerBegan;

    // Cameras, weather and road looks.
    static inline std::function<void(float speed)> shakeCamera;
    static inline std::function<void(bool wet)> applyWeatherShaders;
    static inline std::function<void(engine::GameObject* effect, int32_t quality)> setWeatherQuality;

    // Invulnerability timer: whether one exists and is running.
    static inline std::function<bool()> isGod;

    // Road and traffic, for as long as their own controllers are not in the scene.
    static inline std::function<float()> levelLength;
    static inline std::function<void(float length)> moveTrafficToStart;
    static inline std::function<void()> resetTraffic;
    static inline std::function<void(bool enabled)> enableTraffic;
    static inline std::function<void()> resetAllPoliceAIs;
    static inline std::function<void()> resetCamera;

    static void reset();
};

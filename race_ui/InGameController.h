#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Event.h"
#include "race/RaceHooks.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace engine {
class Text;
class Image;
class Shadow;
class RectTransform;
}  // namespace engine
class CarController;

// The race scene's heads-up display: speed, score with its near-pass multiplier, distance and
// the two running timers, plus its timed effects: the start countdown, the near-pass points
// texts and the broken-glass overlays. It reads the race's values and writes nothing back.
class InGameController final : public engine::Component {
public:
    using screenTimerBeganHandler = std::function<void()>;
    using screenTimerEndedHandler = std::function<void()>;
    // Raised when a countdown starts and when it shows go.
    static inline engine::Event<>& screenTimerBegan = RaceHooks::screenTimerBegan;
    static inline engine::Event<> screenTimerEnded;

    static inline float nextUIUpdate = 0;
    static inline int32_t currentNearPassIndex = 0;

    static constexpr engine::Color greenColor{0.3f, 0.73f, 0.0f, 1.0f};
    static constexpr engine::Color nearPassColor{117 / 255.0f, 206 / 255.0f, 130 / 255.0f, 1.0f};
    static constexpr engine::Color timerStartColor{66 / 255.0f, 139 / 255.0f, 55 / 255.0f, 1.0f};
    static constexpr engine::Color timerEndColor{66 / 255.0f, 139 / 255.0f, 55 / 255.0f, 0.0f};
    static constexpr float timerStartScale = 1.0f;
    static constexpr float timerEndScale = 0.7f;
    static constexpr float badgeShownX = -65;
    static constexpr float badgeHiddenX = 2;
    static constexpr float milesPerKilometre = 0.6213712f;

    // The cached HUD, else the one of the loaded scenes.
    static InGameController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::RectTransform> scoreRect;
    engine::Handle<engine::Text> scoreValueLabel;
    engine::Handle<engine::Text> multiplierValueLabel;
    engine::Handle<engine::Image> multiplierBG;
    engine::Handle<engine::Image> multiplierFG;
    engine::Handle<engine::RectTransform> speedRect;
    engine::Handle<engine::Text> speedValueLabel;
    engine::Handle<engine::Text> speedUnitLabel;
    engine::Handle<engine::Text> highSpeedValueLabel;
    engine::Handle<engine::Image> highSpeedBG;
    engine::Handle<engine::RectTransform> distanceRect;
    engine::Handle<engine::Text> distanceValueLabel;
    engine::Handle<engine::Text> distanceUnitLabel;
    engine::Handle<engine::Text> wrongLaneValueLabel;
    engine::Handle<engine::Image> wrongLaneBG;
    engine::Handle<engine::Text> timerLabel;
    engine::Handle<engine::GameObject> godModBtn;
    engine::Handle<engine::RectTransform> nearPassContainer;
    std::vector<engine::Handle<engine::Text>> nearPassTexts;
    engine::Handle<engine::GameObject> brokenGlassLeftGO;
    engine::Handle<engine::GameObject> brokenGlassRightGO;
    engine::Handle<CarController> carController;

    bool scoreMultiplierIsActive = false;
    bool highSpeedIsActive = false;
    bool wrongWayIsActive = false;
    bool isUIUpdatesLimited = false;
    bool speedUnitKMH = true;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    void displayUI();
    void hideUI();
    void speedUnitChanged(bool newUnit);

    void showMultiplier();
    void hideMultiplier();
    void showhighSpeedDuration();
    void hidehighSpeedDuration();
    void showWrongLaneDuration();
    void hideWrongLaneDuration();

    void startTimer();
    void playNearMissAnimation(float direction, int32_t score);
    void displayBrokenGlass(bool isLeft);
    // Start of a near-pass text in the local units of nearPassContainer.
    engine::Vector2 calculateNearPassPosition(float direction) const;

    // Whether a countdown is running now.
    bool isTimerRunning() const { return timerRoutine_.isRunning(); }

private:
    void findWidgets();
    void refresh();
    void setBadge(bool show, bool& flag, const engine::Handle<engine::RectTransform>& group,
                  const engine::Handle<engine::Image>& background);
    std::string durationText(float seconds) const;

    engine::Routine startScreenTimer();
    engine::Routine timerPhases(double hold, double fade, bool restFromFadeStart);
    void setTimerText(const std::string& text);
    engine::Routine nearPassRoutine(engine::Handle<engine::Text> label, engine::Vector2 startPosition);
    engine::Routine brokenGlassRoutine(engine::Handle<engine::GameObject> overlay);

    // Stops the fading go of a countdown that has already let the race run, as its own end would.
    void finishTimerTail();

    engine::RoutineHandle timerRoutine_;
    // The running countdown has shown go (raised its end); only its fade is left.
    bool timerGoShown_ = false;
    std::vector<engine::RoutineHandle> nearPassRoutines_;
    std::array<engine::RoutineHandle, 2> glassRoutines_;  // left, right
    std::vector<engine::Event<>::Id> beganListeners_;
    std::vector<engine::Event<>::Id> endedListeners_;
    static inline const InGameController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<InGameController> _instance;
};

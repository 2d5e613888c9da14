/*
 * Feeds the race HUD from the race's values and lets the race drive it in return. Waking looks up
 * the widgets first, then installs RaceHooks entries and countdown listeners that reach this
 * object through a handle; start picks up the bike, the quality level and the speed unit. From
 * then on update pulls numbers out of GameController, the bike and the current race and writes
 * them into labels, using one flag per badge to act only when a badge changes state. The refresh
 * deadline, the near-pass index and the hooks' owner are static, so they outlast a single HUD and
 * need resetStatics to start afresh.
 */
#include "race_ui/InGameController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "core/RacingController.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"

VANTORIA_REGISTER_COMPONENT(InGameController);

namespace {
// Seconds of game time between refreshes when updates are limited, so about five a second at most.
constexpr float kRefreshInterval = 0.2f;

// Runs during static initialisation, so the reset is registered before any HUD exists; the bool
// only gives the call a place to run.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { InGameController::resetStatics(); });
    return true;
}();

// Rounds up, so a bike creeping along at 0.2 shows 1 rather than 0.
std::string ceilText(float value) { return std::to_string(engine::Mathf::CeilToInt(value)); }

// A label that is gone is skipped, so one absent widget does not stop the rest of a refresh.
void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}
}  // namespace

void InGameController::resetStatics() {
    // This is a reference to the event in RaceHooks, so clearing it clears that event too.
    screenTimerBegan.clear();
    screenTimerEnded.clear();
    // If the game clock starts over, a deadline left at 300 would keep a limited HUD silent until
    // the clock reached 300 again.
    nextUIUpdate = 0;
    currentNearPassIndex = 0;
    hooksOwner_ = nullptr;
    _instance.clear();
}

// The paths are relative to the HUD's own object and have to match the scene's hierarchy. Every
// later use tests its handle first.
void InGameController::findWidgets() {
    engine::GameObject* self = gameObject();
    container.reset(GetChild::Object(self, "container"));
    scoreRect.reset(GetChild::RectTransform(self, "container/score"));
    scoreValueLabel.reset(GetChild::Text(self, "container/score/value"));
    multiplierValueLabel.reset(GetChild::Text(self, "container/score/multiplier/value"));
    multiplierBG.reset(GetChild::Image(self, "container/score/multiplier/bg"));
    multiplierFG.reset(GetChild::Image(self, "container/score/multiplier/fg"));
    speedRect.reset(GetChild::RectTransform(self, "container/speed"));
    speedValueLabel.reset(GetChild::Text(self, "container/speed/value"));
    speedUnitLabel.reset(GetChild::Text(self, "container/speed/unit"));
    highSpeedValueLabel.reset(GetChild::Text(self, "container/speed/highSpeed/value"));
    highSpeedBG.reset(GetChild::Image(self, "container/speed/highSpeed/bg"));
    distanceRect.reset(GetChild::RectTransform(self, "container/distance"));
    distanceValueLabel.reset(GetChild::Text(self, "container/distance/value"));
    distanceUnitLabel.reset(GetChild::Text(self, "container/distance/unit"));
    wrongLaneValueLabel.reset(GetChild::Text(self, "container/distance/wrongLane/value"));
    wrongLaneBG.reset(GetChild::Image(self, "container/distance/wrongLane/bg"));
    timerLabel.reset(GetChild::Text(self, "timer"));
    godModBtn.reset(GetChild::Object(self, "godModBtn"));
    nearPassContainer.reset(GetChild::RectTransform(self, "nearPass"));
    brokenGlassLeftGO.reset(GetChild::Object(self, "brokenGlassLeft"));
    brokenGlassRightGO.reset(GetChild::Object(self, "brokenGlassRight"));

    // Emptied first, so a second lookup does not list the same texts twice. Only direct children
    // that carry a Text are taken, in child order, which is also the order in which near passes
    // use them.
    nearPassTexts.clear();
    if (engine::RectTransform* box = nearPassContainer.get())
        for (const auto& child : box->gameObject()->children())
            if (engine::Text* t = child->GetComponent<engine::Text>()) nearPassTexts.emplace_back(t);
    if (nearPassContainer && nearPassTexts.empty())
        engine::Debug::LogError("InGameController: 'nearPass' holds no texts; near passes show no points");
    // One routine slot per text: playNearMissAnimation uses the same index for both vectors, so
    // their sizes must stay equal.
    nearPassRoutines_.assign(nearPassTexts.size(), {});
}

void InGameController::awake() {
    _instance.set(this);
    findWidgets();

    // The lambdas below are stored in statics that can outlive this object, so they hold a handle
    // and test it at each call instead of keeping a bare this.
    engine::Handle<InGameController> self(this);
    // The HUD that woke last takes over the hooks; an earlier one keeps its listeners, but their
    // owns() test now fails.
    hooksOwner_ = this;
    // The countdown tells the race and the input through its two events; only the HUD that
    // holds the race's hooks passes them on, so a second HUD cannot end a countdown twice.
    auto owns = [self] { return self.get() && hooksOwner_ == self.get(); };
    beganListeners_.push_back(screenTimerBegan.add([owns] {
        if (!owns()) return;
        if (InputController* input = InputController::instance()) input->screenTimerBegan();
    }));
    endedListeners_.push_back(screenTimerEnded.add([owns] {
        if (!owns()) return;
        if (GameController* race = GameController::instance()) race->screenTimerEnded();
    }));
    endedListeners_.push_back(screenTimerEnded.add([owns] {
        if (!owns()) return;
        if (InputController* input = InputController::instance()) input->screenTimerEnded();
    }));

    // The countdown is the race's first call once the bike is ready, so it also switches the HUD on.
    RaceHooks::startTimer = [self] {
        if (InGameController* hud = self.get()) {
            hud->setEnabled(true);
            hud->startTimer();
        }
    };
    RaceHooks::hideUI = [self] {
        if (InGameController* hud = self.get()) hud->hideUI();
    };
    RaceHooks::displayUI = [self] {
        if (InGameController* hud = self.get()) hud->displayUI();
    };
    RaceHooks::displayBrokenGlass = [self](bool isLeft) {
        if (InGameController* hud = self.get()) hud->displayBrokenGlass(isLeft);
    };
    RaceHooks::playNearMissAnimation = [self](float direction, int32_t points) {
        if (InGameController* hud = self.get()) hud->playNearMissAnimation(direction, points);
    };
}

// Changes are heard only while the HUD is enabled; the unit in force at the beginning is read by
// start.
void InGameController::onEnable() { DataController::speedUnitChanged.add(this, &InGameController::speedUnitChanged); }

void InGameController::onDisable() { DataController::speedUnitChanged.remove(this, &InGameController::speedUnitChanged); }

void InGameController::start() {
    _instance.set(this);
    // Fills the race's reference only when it is empty, so one that is already set stays.
    if (GameController* race = GameController::instance())
        if (!race->inGameController) race->inGameController.reset(this);
    // May still be empty here; refresh asks again until there is a bike.
    carController = GameController::carController;
    DataController* data = DataController::instance();
    // Levels 0 and 1 refresh every 0.2 s, level 2 and above on every frame.
    isUIUpdatesLimited = data->qualityLevel() < 2;
    speedUnitChanged(data->speedUnitKMH());
}

void InGameController::onDestroy() {
    for (engine::Event<>::Id id : beganListeners_) screenTimerBegan.remove(id);
    for (engine::Event<>::Id id : endedListeners_) screenTimerEnded.remove(id);
    beganListeners_.clear();
    endedListeners_.clear();
    // The listeners above belong to this HUD and go in any case, but the hooks may already be a
    // newer HUD's. Clearing them here would cut the race off from the HUD now in use.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    RaceHooks::startTimer = nullptr;
    RaceHooks::hideUI = nullptr;
    RaceHooks::displayUI = nullptr;
    RaceHooks::displayBrokenGlass = nullptr;
    RaceHooks::playNearMissAnimation = nullptr;
}

void InGameController::displayUI() {
    if (engine::GameObject* g = container.get()) g->SetActive(true);
}

// Hides the container only. The countdown, near-pass texts and broken glass sit beside it, not
// inside it, so they can still appear, and update keeps running.
void InGameController::hideUI() {
    if (engine::GameObject* g = container.get()) g->SetActive(false);
}

// Sets the unit names at once; the numbers follow at the next refresh, which reads speedUnitKMH.
void InGameController::speedUnitChanged(bool newUnit) {
    speedUnitKMH = newUnit;
    setText(speedUnitLabel, newUnit ? "kmh" : "mph");
    setText(distanceUnitLabel, newUnit ? "KM" : "MI");
}

void InGameController::update() { refresh(); }

// Texts are rewritten on every pass, while a badge is moved and recoloured only when its value
// crosses the threshold and its flag disagrees.
void InGameController::refresh() {
    const float now = engine::Time::time();
    // A refresh at 10.0 sets the deadline to 10.2, so a frame at 10.1 returns and one at 10.25
    // goes through. The deadline is kept even when updates are not limited.
    if (isUIUpdatesLimited && nextUIUpdate > now) return;
    nextUIUpdate = now + kRefreshInterval;

    // A restarted scene may make the bike after the HUD woke.
    if (!carController) carController = GameController::carController;
    CarController* car = carController.get();
    // Speed and distance both arrive in kilometres, so one factor serves both: 100 km/h becomes
    // 62.14 and is shown rounded up as 63.
    const float unit = speedUnitKMH ? 1.0f : milesPerKilometre;

    // A crashed bike shows 0 whatever its currentSpeed still holds, as does a HUD without a bike.
    if (!car || car->carStatus == CarStatus::CRASHED) setText(speedValueLabel, "0");
    else setText(speedValueLabel, ceilText(car->currentSpeed * unit));

    setText(scoreValueLabel, std::to_string(engine::Mathf::FloorToInt(GameController::selfScore)));

    const float km = car ? car->getDistance() : 0.0f;
    std::string distance = engine::Culture::fixed(km * unit, 2);
    // The goal is stored in metres: 3000 adds "/3.00" in kilometres or "/1.86" in miles. A race
    // with distance 0 has no goal to show.
    if (ApplicationData::currentGameType == GameType::Racing)
        if (RacingController* racing = RacingController::instance())
            if (RaceData* race = racing->currentRace(); race && race->distance > 0)
                distance += "/" + engine::Culture::fixed(race->distance * 0.001f * unit, 2);
    setText(distanceValueLabel, distance);

    // A multiplier of 1 counts as none and hides the badge.
    if (GameController::selfScoreMultiplier > 1) {
        if (!scoreMultiplierIsActive) showMultiplier();
        if (engine::Image* fg = multiplierFG.get()) fg->fillAmount = GameController::getSelfScoreMultiplierTimeLeftPercent();
        setText(multiplierValueLabel, "x" + std::to_string(GameController::selfScoreMultiplier));
    } else if (scoreMultiplierIsActive) {
        hideMultiplier();
    }

    if (GameController::currentHighSpeedDuration > 0) {
        if (!highSpeedIsActive) showhighSpeedDuration();
        setText(highSpeedValueLabel, durationText(GameController::currentHighSpeedDuration));
    } else if (highSpeedIsActive) {
        hidehighSpeedDuration();
    }

    // With other lane types this badge is left untouched.
    if (ApplicationData::currentLaneType == LaneType::Twoway) {
        if (GameController::currentOppositeLaneDuration > 0) {
            if (!wrongWayIsActive) showWrongLaneDuration();
            setText(wrongLaneValueLabel, durationText(GameController::currentOppositeLaneDuration));
        } else if (wrongWayIsActive) {
            hideWrongLaneDuration();
        }
    }
}

std::string InGameController::durationText(float seconds) const {
    return engine::Culture::fixed(seconds, 1) + " " + ApplicationData::term("seconds");
}

// Shifts the whole group sideways, keeping its y, and tints the badge's background. The flag is
// set even if a widget is absent; otherwise refresh would call this again on each pass.
void InGameController::setBadge(bool show, bool& flag, const engine::Handle<engine::RectTransform>& group,
                                const engine::Handle<engine::Image>& background) {
    flag = show;
    if (engine::RectTransform* rect = group.get()) rect->anchoredPosition.x = show ? badgeShownX : badgeHiddenX;
    if (engine::Image* bg = background.get()) bg->color = show ? greenColor : engine::Color::white();
}

// Show and hide of one badge must pass the same flag, group and background, or refresh would lose
// track of what is on screen.
void InGameController::showMultiplier() { setBadge(true, scoreMultiplierIsActive, scoreRect, multiplierBG); }
void InGameController::hideMultiplier() { setBadge(false, scoreMultiplierIsActive, scoreRect, multiplierBG); }
void InGameController::showhighSpeedDuration() { setBadge(true, highSpeedIsActive, speedRect, highSpeedBG); }
void InGameController::hidehighSpeedDuration() { setBadge(false, highSpeedIsActive, speedRect, highSpeedBG); }
void InGameController::showWrongLaneDuration() { setBadge(true, wrongWayIsActive, distanceRect, wrongLaneBG); }
void InGameController::hideWrongLaneDuration() { setBadge(false, wrongWayIsActive, distanceRect, wrongLaneBG); }

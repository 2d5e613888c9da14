/*
 * Runs the pause panel: it fills the labels with the race's figures when shown and passes button
 * clicks on to the race's input. Waking finds the widgets, binds the buttons and installs the
 * hooks through which the race opens, closes and queries the panel. The static isOpen flag is what
 * the query answers; showing sets it, while hiding, disabling or destroying the hooks' owner
 * clears it. The advertising banner goes up and down with display and hide.
 */
#include "race_ui/PauseController.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/ApplicationData.h"
#include "core/GetChild.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "services/AdDisplay.h"

VANTORIA_REGISTER_COMPONENT(PauseController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PauseController::resetStatics(); });
    return true;
}();

// "N0" of a score: nearest whole number, halves to even, in groups of three.
std::string groupedScore(float score) {
    // Halves go to the even neighbour: 1234.5 becomes 1234, while 1235.5 becomes 1236.
    double whole = engine::roundHalfEven(static_cast<double>(score));
    // NaN and infinity become 0, since converting them to an integer is undefined.
    if (!std::isfinite(whole)) whole = 0;
    // Converting a double outside the int64 range is undefined too. The full maximum would round
    // up to 2^63 as a double, one past the range; half of it rounds to 2^62, which fits.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    if (whole > kLimit) whole = kLimit;
    if (whole < -kLimit) whole = -kLimit;
    return engine::Culture::groupedInt(static_cast<int64_t>(whole));
}

void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

InputController* input() {
    InputController* in = InputController::instance();
    if (!in) engine::Debug::LogWarning("PauseController: the race has no input; the button does nothing");
    return in;
}
}  // namespace

void PauseController::resetStatics() {
    isOpen = false;
    hooksOwner_ = nullptr;
    _instance.clear();
}

// The paths are relative to this object and must match the names in the scene. Code that writes to
// these widgets tests each handle first, so an empty one is skipped.
void PauseController::findWidgets() {
    engine::GameObject* self = gameObject();
    container.reset(GetChild::Object(self, "container"));
    wrongLaneRowGO.reset(GetChild::Object(self, "container/wrongLane"));
    scorePointsLabel.reset(GetChild::Text(self, "container/score/value"));
    distancePointsLabel.reset(GetChild::Text(self, "container/distance/value"));
    nearpassPointsLabel.reset(GetChild::Text(self, "container/nearPass/value"));
    highspeedPointsLabel.reset(GetChild::Text(self, "container/highSpeed/value"));
    frontliftPointsLabel.reset(GetChild::Text(self, "container/frontLift/value"));
    wronglanePointsLabel.reset(GetChild::Text(self, "container/wrongLane/value"));
}

// The panel's buttons are the input's: each plays the click and raises the input's event.
void PauseController::bindButtons() {
    engine::GameObject* self = gameObject();
    // Each handler captures only which input method to call. The input is looked up at the click,
    // so the buttons can be bound before an input exists.
    auto bind = [self](const char* path, void (InputController::*action)()) {
        if (engine::Button* b = GetChild::Button(self, path))
            b->onClick.add([action] {
                if (InputController* in = input()) (in->*action)();
            });
    };
    bind("container/resumeButton", &InputController::resumeClicked);
    bind("container/restartButton", &InputController::restartClicked);
    bind("container/homeButton", &InputController::homeClicked);
    bind("container/settingsButton", &InputController::settingsClicked);
}

void PauseController::awake() {
    _instance.set(this);
    findWidgets();
    bindButtons();
    engine::Handle<PauseController> self(this);
    // The last panel to wake owns the hooks; onDestroy of an earlier one then leaves both them and
    // isOpen alone.
    hooksOwner_ = this;
    RaceHooks::displayPause = [self] {
        if (PauseController* p = self.get()) p->display();
    };
    RaceHooks::hidePause = [self] {
        if (PauseController* p = self.get()) p->hide();
    };
    // Needs no handle, as it reads only the static flag.
    RaceHooks::isPauseOpen = [] { return isOpen; };
}

// Covers a panel that is switched off without hide, so the race is not told that a pause is still
// open.
void PauseController::onDisable() { isOpen = false; }

void PauseController::onDestroy() {
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    isOpen = false;
    RaceHooks::displayPause = nullptr;
    RaceHooks::hidePause = nullptr;
    RaceHooks::isPauseOpen = nullptr;
}

void PauseController::display() {
    isOpen = true;
    // The wrong-lane row appears only on two-way roads; its label is filled below either way.
    if (engine::GameObject* row = wrongLaneRowGO.get()) row->SetActive(ApplicationData::currentLaneType == LaneType::Twoway);

    // The leading space is part of the suffix, so the three time figures below can be joined to it
    // directly.
    const std::string seconds = " " + ApplicationData::term("seconds");
    setText(scorePointsLabel, groupedScore(GameController::getFinalScore()));
    setText(distancePointsLabel, engine::Culture::fixed(GameController::getFinalDistance(), 1) + " KM");
    setText(nearpassPointsLabel, std::to_string(GameController::getFinalNearPass()));
    setText(highspeedPointsLabel, GameController::getFinalHighSpeed() + seconds);
    setText(frontliftPointsLabel, GameController::getFinalFrontLift() + seconds);
    setText(wronglanePointsLabel, GameController::getFinalWrongLane() + seconds);

    // Both must be active for the panel to be seen: hide switches off the container, but this
    // object may have been switched off as well.
    if (engine::GameObject* g = container.get()) g->SetActive(true);
    gameObject()->SetActive(true);
    AdDisplay::displayBanner();
}

void PauseController::hide() {
    // Cleared first, so the panel counts as closed even when there is no container. This object
    // itself stays active.
    isOpen = false;
    if (engine::GameObject* g = container.get()) g->SetActive(false);
    AdDisplay::hideBanner();
}

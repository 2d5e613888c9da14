/*
 * Turns touches, tilt, pad axes and keys into class-wide steering, gas and brake values, and
 * raises class-wide button events. The stored settings are copied and the on-screen controls bound
 * in awake, start picks the scheme to show, and after that update handles the back key, the
 * steering and the nitro bar in turn. Touch callbacks set the pressed flags, which steer then
 * turns into an angle according to the control mode. Values and events are static, so they outlast
 * a component until resetStatics clears them. Race screens are reached through RaceHooks
 * functions, which may be unset and are tested before a call.
 */
#include "race/InputController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"

using engine::Input;
using engine::KeyCode;
using engine::Mathf;

VANTORIA_REGISTER_COMPONENT(InputController);

namespace {
constexpr int32_t kTutorialStepNone = 0;
constexpr int32_t kTutorialStepFrontLift = 3;
// Opacity of a gas or brake image while it is pressed; the release puts it back to 1.
constexpr float kPressedAlpha = 0.4f;
constexpr float kExitConfirmationSeconds = 3;

// Does nothing when the handle yields no object, so callers can pass buttons that a scene leaves
// out.
void setShown(const engine::Handle<engine::GameObject>& h, bool shown) {
    if (auto* g = h.get()) g->SetActive(shown);
}

// Reads the object's own active flag, not that of its parents; a missing object counts as hidden.
bool shown(const engine::Handle<engine::GameObject>& h) {
    auto* g = h.get();
    return g && g->activeSelf();
}

void playClick() {
    if (auto* s = MenuSoundController::instance()) s->playFromPool(AudioType::UI_CLICK);
}

// Exists for the side effect of its initialiser, which runs once at static initialisation and
// hooks resetStatics into the engine's reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { InputController::resetStatics(); });
    return true;
}();

bool held(KeyCode key) { return Input::GetKey(key); }
bool wentDown(KeyCode key) { return Input::GetKeyDown(key); }
bool wentUp(KeyCode key) { return Input::GetKeyUp(key); }
}  // namespace

// Handlers are dropped along with the values, so whoever listens to these events has to subscribe
// again after a reset.
void InputController::resetStatics() {
    steeringAngle = steeringTemp = 0;
    isGasPressed = isBrakePressed = isSteerPressed = isSteerLeftPressed = isSteerRightPressed = false;
    for (auto* e : {&frontLiftPressed, &frontLiftReleased, &nitroPressed, &nitroReleased, &brakeButtonPressed,
                    &brakeButtonReleased, &pausePressed, &resumePressed, &nextPressed, &settingsPressed,
                    &restartPressed, &homePressed, &highScoresPressed, &garagePressed})
        e->clear();
    _instance.clear();
}

void InputController::readFields(engine::FieldReader& r) {
    r.read("controlModeMappings", controlModeMappings);
    r.read("frontLiftButtonGO", frontLiftButtonGO);
    r.read("nitroButtonGO", nitroButtonGO);
    r.read("cameraButtonGO", cameraButtonGO);
    r.read("pauseButtonGO", pauseButtonGO);
    r.read("exitButtonGO", exitButtonGO);
    r.read("exitButtonConfirmationGO", exitButtonConfirmationGO);
    r.read("nitroBar", nitroBar);
    r.read("barFullColor", barFullColor);
    r.read("barHalfColor", barHalfColor);
}

// Needs a DataController to exist already. The modes must be copied before start, because
// chooseControls compares them with the mappings there.
void InputController::awake() {
    _instance.set(this);
    DataController* data = DataController::instance();
    controlMode = data->controlMode();
    accelerationMode = data->accelerationMode();
    sensitivity = data->sensitivity();
    bindControls();
}

// The callbacks on the buttons and press areas capture this, so they must come off before the
// component is gone. An undo whose control was destroyed first finds an empty handle and does
// nothing.
void InputController::onDestroy() {
    for (auto& undo : unbindControls_) undo();
    unbindControls_.clear();
}

// onDisable has to name the same object and method pairs, or a callback would stay registered on a
// static event.
void InputController::onEnable() {
    DataController::controlChanged.add(this, &InputController::controlOrAccelerationChanged);
    DataController::accelerationChanged.add(this, &InputController::controlOrAccelerationChanged);
    DataController::sensitivityChanged.add(this, &InputController::sensitivityChanged);
}

void InputController::onDisable() {
    DataController::controlChanged.remove(this, &InputController::controlOrAccelerationChanged);
    DataController::accelerationChanged.remove(this, &InputController::controlOrAccelerationChanged);
    DataController::sensitivityChanged.remove(this, &InputController::sensitivityChanged);
}

void InputController::start() {
    chooseControls();
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        setShown(pauseButtonGO, false);
        setShown(exitButtonGO, true);
    }
}

namespace {
// A mapping names its objects by path: under the input first (hidden ones included), else in the scene.
engine::GameObject* resolve(const engine::GameObject* self, const std::string& path) {
    if (path.empty()) return nullptr;
    if (self)
        if (engine::Transform* t = self->transform().Find(path)) return t->gameObject();
    return engine::GameObject::Find(path);
}
}  // namespace

// Shows the root of the mapping that fits both modes and hides the others. Gas and brake are let
// go first, so that a press begun on the old scheme's pedal does not carry over when that pedal
// disappears. With no fitting mapping, currentMapping keeps its earlier value; with several, the
// last one becomes current.
void InputController::chooseControls() {
    isGasPressed = false;
    isBrakePressed = false;
    for (const ControlModeMapping& m : controlModeMappings) {
        bool match = m.controlMode == controlMode && m.accelerationMode == accelerationMode;
        if (match) currentMapping = m;
        // When mappings share a root, the last of them in the list decides whether it is shown.
        if (auto* root = resolve(gameObject(), m.rootGO)) root->SetActive(match);
    }
    showNitroButton(true);
    showFrontLiftButton(true);
}

// Ties two methods to the press and the lift of a press area and stores the undo that onDestroy
// runs. A null target is passed over silently, since a scheme may lack that control; a target
// without a press area is logged.
void InputController::bindHold(engine::GameObject* target, void (InputController::*down)(),
                               void (InputController::*up)()) {
    engine::PressArea* area = target ? target->GetComponent<engine::PressArea>() : nullptr;
    if (!area) {
        if (target) engine::Debug::LogWarning("InputController: '" + target->name + "' has no press area to hold");
        return;
    }
    // The undo captures a handle instead of the raw pointer, so it can tell later whether the area
    // still exists.
    engine::Handle<engine::PressArea> kept(area);
    auto pressed = area->onPointerDown.add([this, down] { (this->*down)(); });
    auto lifted = area->onPointerUp.add([this, up] { (this->*up)(); });
    unbindControls_.push_back([kept, pressed, lifted] {
        if (engine::PressArea* a = kept.get()) {
            a->onPointerDown.remove(pressed);
            a->onPointerUp.remove(lifted);
        }
    });
}

// Variant for a method that takes the state itself: true on press, false on lift. A target without
// a press area is skipped without a warning here.
void InputController::bindHold(engine::GameObject* target, void (InputController::*held)(bool)) {
    engine::PressArea* area = target ? target->GetComponent<engine::PressArea>() : nullptr;
    if (!area) return;
    engine::Handle<engine::PressArea> kept(area);
    auto pressed = area->onPointerDown.add([this, held] { (this->*held)(true); });
    auto lifted = area->onPointerUp.add([this, held] { (this->*held)(false); });
    unbindControls_.push_back([kept, pressed, lifted] {
        if (engine::PressArea* a = kept.get()) {
            a->onPointerDown.remove(pressed);
            a->onPointerUp.remove(lifted);
        }
    });
}

void InputController::bindTap(engine::GameObject* target, void (InputController::*tapped)()) {
    engine::Button* button = target ? target->GetComponent<engine::Button>() : nullptr;
    if (!button) {
        if (target) engine::Debug::LogWarning("InputController: '" + target->name + "' has no button to tap");
        return;
    }
    engine::Handle<engine::Button> kept(button);
    auto clicked = button->onClick.add([this, tapped] { (this->*tapped)(); });
    unbindControls_.push_back([kept, clicked] {
        if (engine::Button* b = kept.get()) b->onClick.remove(clicked);
    });
}

// Binds the controls of all mappings, not just the current one, so a later change of scheme only
// has to switch roots on and off. The steering controls are optional: a name not found under the
// root gives null, which bindHold ignores.
void InputController::bindControls() {
    for (const ControlModeMapping& m : controlModeMappings) {
        bindHold(resolve(gameObject(), m.gasSprite), &InputController::gasPressed, &InputController::gasReleased);
        bindHold(resolve(gameObject(), m.brakeSprite), &InputController::brakePressed, &InputController::brakeReleased);
        // The steering controls of a scheme sit under its root: the wheel, or the left and right buttons.
        engine::GameObject* root = resolve(gameObject(), m.rootGO);
        auto under = [root](const char* name) -> engine::GameObject* {
            engine::Transform* t = root ? root->transform().Find(name) : nullptr;
            return t ? t->gameObject() : nullptr;
        };
        bindHold(under("wheel"), &InputController::steerPressed);
        bindHold(under("left"), &InputController::steerLeftPressed);
        bindHold(under("right"), &InputController::steerRightPressed);
    }
    bindHold(nitroButtonGO.get(), &InputController::nitroPointerDown, &InputController::nitroPointerUp);
    bindHold(frontLiftButtonGO.get(), &InputController::frontLiftPointerDown, &InputController::frontLiftPointerUp);
    bindTap(cameraButtonGO.get(), &InputController::toggleCamera);
    bindTap(pauseButtonGO.get(), &InputController::pauseClicked);
    // Online the exit button takes the pause button's place: the first tap asks, the second leaves.
    bindTap(exitButtonGO.get(), &InputController::pauseClicked);
}

// Serves both events and reads both modes again, so it does not matter which of them changed.
void InputController::controlOrAccelerationChanged() {
    DataController* data = DataController::instance();
    controlMode = data->controlMode();
    accelerationMode = data->accelerationMode();
    chooseControls();
}

void InputController::sensitivityChanged(float newSensitivity) { sensitivity = newSensitivity; }

// A request to show is granted only if the player's car has a record with nitro above 0; otherwise
// the button is hidden even for true.
void InputController::showNitroButton(bool state) {
    CarData* record = ApplicationData::getCarWithModel(ApplicationData::playerCar);
    setShown(nitroButtonGO, record && record->upgradedNitro() > 0 && state);
}

// Depends on the same nitro value as the nitro button, so for a given state the two appear or hide
// together.
void InputController::showFrontLiftButton(bool state) {
    CarData* record = ApplicationData::getCarWithModel(ApplicationData::playerCar);
    setShown(frontLiftButtonGO, record && record->upgradedNitro() > 0 && state);
}

// Looks the image up on each call because the mapping holds paths, not objects. White leaves the
// picture's own colours alone, so only the opacity changes.
void InputController::tintGas(float alpha) {
    if (!currentMapping) return;
    if (auto* g = resolve(gameObject(), currentMapping->gasSprite))
        if (auto* img = g->GetComponent<engine::Image>()) img->color = {1, 1, 1, alpha};
}

void InputController::tintBrake(float alpha) {
    if (!currentMapping) return;
    if (auto* g = resolve(gameObject(), currentMapping->brakeSprite))
        if (auto* img = g->GetComponent<engine::Image>()) img->color = {1, 1, 1, alpha};
}

void InputController::gasPressed() {
    isGasPressed = true;
    tintGas(kPressedAlpha);
}

void InputController::gasReleased() {
    isGasPressed = false;
    tintGas(1);
}

// Besides the flag, which steering code can poll, the brake raises an event for listeners that
// need the moment of the press. The keys handled in steer set the flag alone.
void InputController::brakePressed() {
    isBrakePressed = true;
    brakeButtonPressed.raise();
    tintBrake(kPressedAlpha);
}

void InputController::brakeReleased() {
    isBrakePressed = false;
    brakeButtonReleased.raise();
    tintBrake(1);
}

void InputController::steerPressed(bool value) { isSteerPressed = value; }
void InputController::steerLeftPressed(bool value) { isSteerLeftPressed = value; }
void InputController::steerRightPressed(bool value) { isSteerRightPressed = value; }

// Adds to the current angle, so a drag continues from where the wheel stands. With a width of
// 1000, sensitivity 6 and dx 50 the step is 6 * 100 / 1000 = 0.6; a second such drag would give
// 1.2 and is clamped to 1.
void InputController::steerDragged(float dx) {
    float width = Input::screenWidth();
    // Without a known screen width the division below has no usable result, so the angle stays as
    // it is.
    if (width <= 0) return;
    steeringAngle = Mathf::Clamp(steeringAngle + sensitivity * (2 * dx / width), -1.0f, 1.0f);
}

void InputController::frontLiftPointerDown() { frontLiftPressed.raise(); }
void InputController::frontLiftPointerUp() { frontLiftReleased.raise(); }
void InputController::nitroPointerDown() { nitroPressed.raise(); }
void InputController::nitroPointerUp() { nitroReleased.raise(); }

// Shared by the pause button, the online exit button and the back key. Online it never raises
// pausePressed: it shows the confirmation, or goes home if that is already showing.
void InputController::pauseClicked() {
    if (ApplicationData::currentGameType == GameType::Multiplayer) {
        if (shown(exitButtonConfirmationGO)) {
            homeClicked();
            return;
        }
        setShown(exitButtonConfirmationGO, true);
        setShown(cameraButtonGO, false);
        // A countdown still running from an earlier tap would hide the new question before its
        // three seconds are up.
        stopRoutine(exitConfirmationRoutine_);
        exitConfirmationRoutine_ = startRoutine(hideExitConfirmation());
        return;
    }
    CarController* car = GameController::carController.get();
    bool crashed = car && car->carStatus == CarStatus::CRASHED;
    bool offerOpen = RaceHooks::isContinueOfferOpen && RaceHooks::isContinueOfferOpen();
    // The visible pause button doubles as the permission to pause. It is hidden below before the
    // event is raised, so further taps or back keys do nothing until something shows it again.
    if (!shown(pauseButtonGO) || crashed || offerOpen) return;
    playClick();
    setShown(pauseButtonGO, false);
    pausePressed.raise();
}

// Undoes both visibility changes of pauseClicked when no second tap has come in time, so the next
// tap asks again.
engine::Routine InputController::hideExitConfirmation() {
    co_await engine::WaitForSeconds{kExitConfirmationSeconds};
    setShown(exitButtonConfirmationGO, false);
    setShown(cameraButtonGO, true);
}

// Also the way out for a confirmed online exit and for the back key on the results screen.
void InputController::homeClicked() {
    playClick();
    homePressed.raise();
}

void InputController::nextClicked() {
    playClick();
    nextPressed.raise();
}

void InputController::resumeClicked() {
    playClick();
    resumePressed.raise();
}

void InputController::settingsClicked() {
    playClick();
    settingsPressed.raise();
}

void InputController::highScoresClicked() {
    playClick();
    highScoresPressed.raise();
}

void InputController::garageClicked() {
    playClick();
    garagePressed.raise();
}

void InputController::restartClicked() {
    playClick();
    restartPressed.raise();
}

// Steps through TOP, HOOD, FRONT, BACK and round to TOP; NONE enters the cycle at TOP. The choice
// is only handed to DataController, and no camera is touched here.
void InputController::toggleCamera() {
    DataController* data = DataController::instance();
    CameraMode next = CameraMode::TOP;
    switch (data->cameraMode()) {
        case CameraMode::TOP: next = CameraMode::HOOD; break;
        case CameraMode::HOOD: next = CameraMode::FRONT; break;
        case CameraMode::FRONT: next = CameraMode::BACK; break;
        case CameraMode::BACK: next = CameraMode::TOP; break;
        case CameraMode::NONE: next = CameraMode::TOP; break;
    }
    data->setCameraMode(next);
}

// The pause button is available only while no tutorial step is open. On the front lift step that
// button is left as it stands; on other steps it is shown again if the car has nitro.
void InputController::tutorialVisibilityChanged(int32_t step) {
    setShown(pauseButtonGO, step == kTutorialStepNone);
    if (step != kTutorialStepFrontLift) showFrontLiftButton(true);
}

void InputController::screenTimerBegan() {
    if (ApplicationData::currentGameType != GameType::Multiplayer) setShown(pauseButtonGO, false);
}

// The online check matters most here: without it the end of the timer would bring the pause button
// back beside the exit button.
void InputController::screenTimerEnded() {
    if (ApplicationData::currentGameType != GameType::Multiplayer) setShown(pauseButtonGO, true);
}

void InputController::update() {
    backKey();
    steer(engine::Time::deltaTime());
    updateNitroBar();
}

// One press performs one action, for the first screen in this order that reports itself open; an
// unset hook counts as closed. If settings and pause are both open, the first press hides the
// settings and the next one resumes. With nothing open the key acts as the pause button.
void InputController::backKey() {
    if (!wentDown(KeyCode::Escape) && !wentDown(engine::JoystickButton(9))) return;
    auto ask = [](const std::function<bool()>& f) { return f && f(); };
    if (ask(RaceHooks::isTutorialOpen)) {
        if (RaceHooks::closeActiveTutorial) RaceHooks::closeActiveTutorial();
    } else if (ask(RaceHooks::isStandingsOpen)) {
        if (RaceHooks::standingsContinue) RaceHooks::standingsContinue();
    } else if (ask(RaceHooks::isSettingsOpen)) {
        if (RaceHooks::hideSettings) RaceHooks::hideSettings();
    } else if (ask(RaceHooks::isResultsOpen)) {
        homeClicked();
    } else if (ask(RaceHooks::isPauseOpen)) {
        resumeClicked();
    } else {
        pauseClicked();
    }
}

void InputController::steer(float dt) {
    const bool autoGas = accelerationMode == AccelerationMode::AUTO;
    // The fallback of -1 equals none of the steps tested below, so without the hook no tutorial is
    // advanced.
    const int32_t tutorial = RaceHooks::tutorialStep ? RaceHooks::tutorialStep() : -1;
    auto advanceTutorial = [] {
        if (RaceHooks::tutorialButtonClicked) RaceHooks::tutorialButtonClicked();
    };
    switch (controlMode) {
        case ControlMode::GYRO: {
            // At sensitivity 6 the factor is 3.6, so a tilt of 0.1 gives 0.36 and one of about
            // 0.28 already reaches full lock.
            float x = Mathf::Clamp(Input::acceleration().x * sensitivity * 0.6f, -1.0f, 1.0f);
            // Tests the tilt itself and not the smoothed angle, so the tutorial reacts in the
            // frame the device is tilted far enough.
            if ((tutorial == 3 && x > 0.4f) || (tutorial == 4 && x < -0.4f)) advanceTutorial();
            // Closes a share of the remaining gap per frame, which damps sensor jitter: at 60
            // frames a second, about a third.
            steeringAngle = Mathf::Lerp(steeringAngle, x, dt * 20);
            break;
        }
        case ControlMode::STEERING_WHEEL:
            // A released wheel returns to the centre at 5 units a second, so from full lock it
            // takes 0.2 seconds. While held, it moves only on drag events and otherwise keeps its
            // angle.
            if (!isSteerPressed) steeringAngle = Mathf::MoveTowards(steeringAngle, 0, dt * 5);
            else if (Input::dragEventCount() > 0) steerDragged(Input::dragDeltaX());
            break;
        case ControlMode::BUTTONS: {
            // Two stages: steeringTemp moves linearly to the target, then steeringAngle follows it
            // with a lag. The rate here is for no button held, five times that of steering: with
            // sensitivity 6 and dt 0.02 the step is 0.6 against 0.12. Left wins when both are
            // held.
            float target = 0, rate = sensitivity * dt * 5;
            if (isSteerLeftPressed) {
                target = -1;
                rate = sensitivity * dt;
            } else if (isSteerRightPressed) {
                target = 1;
                rate = sensitivity * dt;
            }
            steeringTemp = Mathf::MoveTowards(steeringTemp, target, rate);
            steeringAngle = Mathf::Lerp(steeringAngle, steeringTemp, sensitivity * dt);
            break;
        }
        case ControlMode::JOYSTICK:
            steeringAngle = Mathf::Lerp(steeringAngle, Input::GetAxis("Horizontal"), sensitivity * 2 * dt);
            if ((tutorial == 3 && steeringAngle > 0) || (tutorial == 4 && steeringAngle < 0)) advanceTutorial();
            joystickKeys();
            // Assigned afresh each frame, so letting go of a key ends the gas without a release
            // handler, and flags set by touch are overwritten in this mode.
            isGasPressed = autoGas || held(KeyCode::UpArrow) || held(engine::JoystickButton(3));
            isBrakePressed = held(KeyCode::DownArrow) || held(engine::JoystickButton(1));
            // Skips the automatic gas after the switch, which the assignment above has already
            // taken into account.
            return;
    }
    // Repeated each frame, so a lifted pedal or a scheme change that cleared the flag has no
    // effect beyond the next update. In manual mode the flag belongs to the pedal callbacks.
    if (autoGas) isGasPressed = true;
}

// Runs only in JOYSTICK mode. It goes through the same methods as the touch buttons, so listeners
// cannot tell the two apart.
void InputController::joystickKeys() {
    if (wentDown(KeyCode::C) || wentDown(engine::JoystickButton(8))) toggleCamera();
    if (wentDown(KeyCode::Space) || wentDown(engine::JoystickButton(0))) frontLiftPointerDown();
    if (wentUp(KeyCode::Space) || wentUp(engine::JoystickButton(0))) frontLiftPointerUp();
    if (wentDown(KeyCode::LeftShift) || wentDown(KeyCode::RightShift) || wentDown(engine::JoystickButton(2))) nitroPointerDown();
    if (wentUp(KeyCode::LeftShift) || wentUp(KeyCode::RightShift) || wentUp(engine::JoystickButton(2))) nitroPointerUp();
}

// The bar is full at 8 and the colour moves from barHalfColor at 4 to barFullColor at 8. With 6
// left the fill is 0.75 and the blend 6 / 4 - 1 = 0.5, halfway between the two.
void InputController::updateNitroBar() {
    engine::Image* bar = nitroBar.get();
    if (!bar) return;
    float left = GameController::nitroTimeLeft;
    bar->fillAmount = left * 0.125f;
    bar->color = engine::Color::Lerp(barHalfColor, barFullColor, left / 4 - 1);
}

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Enums.h"
#include "core/Records.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace engine {
class Image;
}

// The race's only input path: tilt, the on-screen wheel and buttons, a pad axis and keys become
// the class-wide steering, throttle and brake read by the bike, and the 14 button events
// handled by the race controller and the controls tutorial.
class InputController final : public engine::Component {
public:
    static inline float steeringAngle = 0;  // -1 (left) .. 1
    static inline float steeringTemp = 0;
    static inline bool isGasPressed = false;
    static inline bool isBrakePressed = false;
    static inline bool isSteerPressed = false;
    static inline bool isSteerLeftPressed = false;
    static inline bool isSteerRightPressed = false;

    using frontLiftPressedHandler = std::function<void()>;
    using frontLiftReleasedHandler = std::function<void()>;
    using nitroPressedHandler = std::function<void()>;
    using nitroReleasedHandler = std::function<void()>;
    using brakeButtonPressedHandler = std::function<void()>;
    using brakeButtonReleasedHandler = std::function<void()>;
    using pausePressedHandler = std::function<void()>;
    using resumePressedHandler = std::function<void()>;
    using nextPressedHandler = std::function<void()>;
    using settingsPressedHandler = std::function<void()>;
    using restartPressedHandler = std::function<void()>;
    using homePressedHandler = std::function<void()>;
    using highScoresPressedHandler = std::function<void()>;
    using garagePressedHandler = std::function<void()>;
    static inline engine::Event<> frontLiftPressed;
    static inline engine::Event<> frontLiftReleased;
    static inline engine::Event<> nitroPressed;
    static inline engine::Event<> nitroReleased;
    static inline engine::Event<> brakeButtonPressed;
    static inline engine::Event<> brakeButtonReleased;
    static inline engine::Event<> pausePressed;
    static inline engine::Event<> resumePressed;
    static inline engine::Event<> nextPressed;
    static inline engine::Event<> settingsPressed;
    static inline engine::Event<> restartPressed;
    static inline engine::Event<> homePressed;
    static inline engine::Event<> highScoresPressed;
    static inline engine::Event<> garagePressed;

    static InputController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    ControlMode controlMode = ControlMode::GYRO;
    AccelerationMode accelerationMode = AccelerationMode::MANUEL;
    std::vector<ControlModeMapping> controlModeMappings;
    std::optional<ControlModeMapping> currentMapping;
    engine::Handle<engine::GameObject> frontLiftButtonGO;
    engine::Handle<engine::GameObject> nitroButtonGO;
    engine::Handle<engine::GameObject> cameraButtonGO;
    engine::Handle<engine::GameObject> pauseButtonGO;
    engine::Handle<engine::GameObject> exitButtonGO;
    engine::Handle<engine::GameObject> exitButtonConfirmationGO;
    engine::Handle<engine::Image> nitroBar;
    engine::Color barFullColor{72, 157, 36, 1};
    engine::Color barHalfColor{72, 157, 36, 1};
    float sensitivity = 6;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    void gasPressed();
    void gasReleased();
    void brakePressed();
    void brakeReleased();
    void steerPressed(bool value);
    void steerLeftPressed(bool value);
    void steerRightPressed(bool value);
    // dx: the pointer's horizontal movement in pixels since the last drag event.
    void steerDragged(float dx);
    void frontLiftPointerDown();
    void frontLiftPointerUp();
    void nitroPointerDown();
    void nitroPointerUp();
    void pauseClicked();
    void homeClicked();
    void nextClicked();
    void resumeClicked();
    void settingsClicked();
    void highScoresClicked();
    void garageClicked();
    void restartClicked();
    void toggleCamera();
    void showNitroButton(bool state);
    void showFrontLiftButton(bool state);
    void chooseControls();

    void controlOrAccelerationChanged();
    void sensitivityChanged(float newSensitivity);
    void tutorialVisibilityChanged(int32_t step);
    void screenTimerBegan();
    void screenTimerEnded();

private:
    void backKey();
    void steer(float dt);
    void joystickKeys();
    void updateNitroBar();
    void tintGas(float alpha);
    void tintBrake(float alpha);
    engine::Routine hideExitConfirmation();

    // A finger on a scheme's gas or brake pedal, or on the nitro or wheelie button (press areas),
    // works them while it is down; a tap on the camera, pause or online exit button acts once.
    void bindControls();
    void bindHold(engine::GameObject* target, void (InputController::*down)(), void (InputController::*up)());
    void bindHold(engine::GameObject* target, void (InputController::*held)(bool));
    void bindTap(engine::GameObject* target, void (InputController::*tapped)());

    engine::RoutineHandle exitConfirmationRoutine_;
    std::vector<std::function<void()>> unbindControls_;
    static inline engine::InstanceSlot<InputController> _instance;
};

/*
 * Drives the race camera's pose, field of view and sky dome from the bike's state. Each update
 * finds the bike, lets follow work out a target position and rotation, adds shake and road
 * roughness, and writes the result to the transform. changeCamera selects a view record and attach
 * parents the camera to match, which decides whether targets are world positions or offsets from a
 * locator on the bike. Other race code reaches the camera through hooks set in awake and events
 * subscribed in onEnable, while start must have read the level and the bike for the motion to have
 * its inputs.
 */
#include "race/CameraController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/GameSeconds.h"
#include "race/InputController.h"
#include "race/LevelController.h"
#include "race/RaceHooks.h"
#include "race/RiderController.h"
#include "race/WeatherOverlays.h"

VANTORIA_REGISTER_COMPONENT(CameraController);

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
// A contact shake picks a new random offset once per slice of this many seconds.
constexpr float kShakeSlice = 0.04f;
constexpr float kDollyOffset = 10;
constexpr float kDollySeconds = 3;
const Vector3 kHeadOffset{0, -0.18f, -0.2f};

// These views use world positions; the others are written as local positions under a bike locator.
bool isThirdPerson(CameraMode mode) { return mode == CameraMode::TOP || mode == CameraMode::BACK; }

// Used only after a crash. The distances match the -5 and -3 in follow's TOP and BACK cases, so
// change them together or the view jumps on impact.
float behindBike(CameraMode mode) {
    switch (mode) {
        case CameraMode::TOP: return -5;
        case CameraMode::BACK: return -3;
        default: return 0;
    }
}

// True hides the rider. attach passes true for the views mounted on the bike and false for the
// third-person ones.
void showRider(CarController& car, bool hide) {
    car.hideRider(hide);
}

float now() { return engine::Time::time(); }
}  // namespace

// cameraShakeCurveY is not read here: start copies it from the level's road curve.
void CameraController::readFields(engine::FieldReader& r) {
    r.read("starterAnimationCurve", starterAnimationCurve);
    r.read("cam", cam);
    r.read("cameraSettings", cameraSettings);
    r.read("skyboxGO", skyboxGO);
    r.read("cameraShakeCurveX", cameraShakeCurveX);
    r.read("waterDrops", waterDrops);
    r.read("snowDrops", snowDrops);
    r.read("lightning", lightning);
}

void CameraController::awake() {
    camTransform = &transform();
    if (!cam) cam.reset(GetComponent<engine::Camera>());
    _instance.set(this);
    // The hooks capture a handle instead of this, and test it on each call, so a call that finds
    // no camera does nothing.
    engine::Handle<CameraController> self(this);
    RaceHooks::shakeCamera = [self](float speed) {
        if (CameraController* c = self.get()) c->shakeCamera(speed);
    };
    RaceHooks::resetCamera = [self] {
        if (CameraController* c = self.get()) c->resetCamera();
    };
    RaceHooks::applyWeatherShaders = [self](bool wet) {
        if (CameraController* c = self.get()) c->applyWeatherShaders(wet);
    };
    WeatherOverlays::showWaterDrops = [self](bool state) {
        if (CameraController* c = self.get()) c->showWaterDrops(state);
    };
    WeatherOverlays::showSnowDrops = [self](bool state) {
        if (CameraController* c = self.get()) c->showSnowDrops(state);
    };
    WeatherOverlays::showLightning = [self](bool state) {
        if (CameraController* c = self.get()) c->showLightning(state);
    };
}

void CameraController::onEnable() {
    RaceHooks::screenTimerBegan.add(this, &CameraController::screenTimerBegan);
    GameController::gameRestarted.add(this, &CameraController::gameRestarted);
    DataController::cameraChanged.add(this, &CameraController::cameraSettingsChanged);
    DataController::qualityChanged.add(this, &CameraController::qualityChanged);
}

// Mirrors onEnable entry for entry; a subscription added there needs its removal here, or a
// disabled camera goes on being called.
void CameraController::onDisable() {
    RaceHooks::screenTimerBegan.remove(this, &CameraController::screenTimerBegan);
    GameController::gameRestarted.remove(this, &CameraController::gameRestarted);
    DataController::cameraChanged.remove(this, &CameraController::cameraSettingsChanged);
    DataController::qualityChanged.remove(this, &CameraController::qualityChanged);
}

void CameraController::onDestroy() {
    // A camera of a newer scene may already hold the seams.
    if (_instance.peek()) return;
    RaceHooks::shakeCamera = nullptr;
    RaceHooks::resetCamera = nullptr;
    RaceHooks::applyWeatherShaders = nullptr;
    WeatherOverlays::reset();
}

void CameraController::start() {
    _instance.set(this);
    carController = GameController::carController;
    if (GameController* gc = GameController::instance())
        if (!gc->cameraController) gc->cameraController.reset(this);
    if (engine::Camera* c = cam.get()) {
        c->farClipPlane = DataController::instance()->qualityLevel() == 0 ? kFarClipLow : kFarClip;
        c->nearClipPlane = kNearClip;
    }
    if (LevelController* level = LevelController::instance()) cameraShakeCurveY = level->roadCurve;
    totalRoadLenght = RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f;
    // Both positions start at the bike. Otherwise the first frame would measure a speed from the
    // origin: a bike at z 50 with a 0.02 s frame would give 2500.
    if (CarController* car = carController.get()) oldCarPosition = carPosition = car->transform().position();
    // Needs carController set above, since attach does nothing without a bike. startingPosition is
    // taken afterwards, so it records where the chosen view put the camera.
    changeCamera(false);
    if (engine::Camera* c = cam.get()) c->eventMask = 0;
    startingPosition = camTransform->position();
}

// Returns the held bike or picks up the one the game controller has by now. The result is null
// while there is no bike, and update then skips the frame.
CarController* CameraController::bike() {
    if (CarController* car = carController.get()) return car;
    // The bike may be made after the camera started; the view then attaches to it at once.
    carController = GameController::carController;
    CarController* car = carController.get();
    if (car) {
        oldCarPosition = carPosition = car->transform().position();
        attach(currentCameraSettings.mode, car);
    }
    return car;
}

// Applies the view saved in the settings. If several records share the mode the last one wins; if
// none does, the current view stays. Without animation the field of view is set at once, otherwise
// update blends it during the switch window.
void CameraController::changeCamera(bool animate) {
    const CameraMode mode = DataController::instance()->cameraMode();
    const CameraSettings* view = nullptr;
    for (const CameraSettings& s : cameraSettings)
        if (s.mode == mode) view = &s;
    if (!view) {
        engine::Debug::LogWarning("Race camera has no view for mode " + std::string(enumName(mode)) + "; it keeps the view '" +
                                  currentCameraSettings.name + "'");
        return;
    }
    currentCameraSettings = *view;
    attach(mode, carController.get());
    applyWeatherLook();
    if (!animate) {
        setFieldOfView(view->fov);
    } else {
        // The window lasts 0.01 s. Opened at 5.00 it ends at 5.01, so at 60 frames a second the
        // next frame, at about 5.017, is already past the end and closes it.
        animationStart = now();
        animationEnd = now() + animationDuration;
    }
}

// Leaving a locator keeps the world pose, so third-person views carry on from where the camera
// was. Joining one drops it, as the local pose is set right after. Without a bike nothing changes;
// bike() attaches once one appears.
void CameraController::attach(CameraMode mode, CarController* car) {
    if (!car) return;
    if (isThirdPerson(mode)) {
        if (camTransform->parent()) camTransform->SetParent(nullptr, true);
        showRider(*car, false);
        return;
    }
    if (mode != CameraMode::HOOD && mode != CameraMode::FRONT) return;
    engine::GameObject* locator = mode == CameraMode::HOOD ? car->getCamPivot() : car->getHeadPivot();
    if (!locator) {
        engine::Debug::LogWarning("Bike '" + car->gameObject()->name + "' has no locator for the " + std::string(enumName(mode)) +
                                  " view; the camera stays where it is");
        return;
    }
    camTransform->SetParent(&locator->transform(), false);
    camTransform->setLocalPosition(mode == CameraMode::HOOD ? Vector3::zero() : kHeadOffset);
    camTransform->setLocalRotation(Quaternion::identity());
    showRider(*car, true);
}

void CameraController::applyWeatherLook() {
    LevelController* level = LevelController::instance();
    if (!level) return;
    WeatherData* record = level->currentWeatherData ? level->currentWeatherData
                                                    : level->getWeatherForType(ApplicationData::currentWeatherType);
    if (!record) return;
    if (engine::Camera* c = cam.get()) c->backgroundColor = record->fogColor;
    engine::GameObject* sky = skyboxGO.get();
    // Handled before the sky checks, so the light follows the weather record even when there is no
    // dome or no sky texture.
    if (engine::GameObject* light = level->skyLightObject(*record)) {
        if (sky) light->setParent(sky, true);
        light->SetActive(record->isLightsOpen);
    }
    if (!sky) return;
    // With no sky texture the dome is hidden and the background keeps the fog colour set above.
    if (record->skyboxTexture.empty()) {
        sky->SetActive(false);
        return;
    }
    sky->SetActive(true);
    if (auto* renderer = sky->GetComponent<engine::Renderer>()) renderer->material()->setMainTexture(record->skyboxTexture);
}

void CameraController::cameraSettingsChanged() { changeCamera(false); }

// Only the far plane has to be updated here, because placeSkyDome reads the quality level on every
// frame.
void CameraController::qualityChanged(int32_t newQuality) {
    if (engine::Camera* c = cam.get()) c->farClipPlane = newQuality != 0 ? kFarClip : kFarClipLow;
}

// cameraAnimated lets the glide start once per race; gameRestarted arms it again. Multiplayer
// races have no glide.
void CameraController::screenTimerBegan() {
    if (cameraAnimated || ApplicationData::currentGameType == GameType::Multiplayer) return;
    cameraAnimated = true;
    cameraEnumerator = startRoutine(animateCarZ());
}

// Eases the z offset from 10 to 0 over three seconds; with the default linear curve it is 5 after
// 1.5 s. The TOP and BACK targets add it, so the TOP view starts 5 ahead of the bike and ends 5
// behind. The handle is cleared at the end so that a restart does not stop a finished routine.
engine::Routine CameraController::animateCarZ() {
    const float begin = now();
    for (float elapsed = 0; elapsed < kDollySeconds; elapsed = now() - begin) {
        animationZOffset = Mathf::Lerp(kDollyOffset, 0, starterAnimationCurve.Evaluate(elapsed / kDollySeconds));
        co_await engine::NextFrame{};
    }
    animationZOffset = 0;
    cameraEnumerator = {};
}

// Stops a glide still under way and allows a new one. The stored godModKey value and the timer's
// godTime are cleared together; without a timer only the stored value is.
void CameraController::gameRestarted() {
    cameraAnimated = false;
    if (cameraEnumerator) stopRoutine(cameraEnumerator);
    cameraEnumerator = {};
    engine::PlayerPrefs::store().setInt(GameSeconds::godModKey, 0);
    if (GameSeconds* timer = GameSeconds::GetinstanceCallBack()) timer->godTime = 0;
}

// Speed 80 gives intensity 0.5 for 0.4 s, and speed 16 gives 0.1 for 0.2 s. A speed that is not
// finite counts as 0 and gets the lowest values. Each call starts its own routine, so shakes can
// overlap.
void CameraController::shakeCamera(float carSpeed) {
    if (!std::isfinite(carSpeed)) carSpeed = 0;
    const float x = carSpeed / 160;
    startRoutine(shake(Mathf::Clamp(x, 0.1f, 1.0f), Mathf::Clamp(x, 0.2f, 0.4f)));
}

engine::Routine CameraController::shake(float intensity, float duration) {
    // Counts through its constructor and destructor, so the count also drops when the routine is
    // destroyed before it reaches its end.
    struct Running {
        int& count;
        explicit Running(int& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(activeShakes_);
    const float end = now() + duration;
    while (now() < end) {
        const Vector3 from = shakePosition;
        const float x = engine::Random::Range(-0.2f, 0.2f) * intensity;
        const float y = engine::Random::Range(-0.2f, 0.2f) * intensity;
        const Vector3 to{x, y, 0};
        const float sliceEnd = now() + kShakeSlice;
        do {
            co_await engine::WaitForEndOfFrame{};
            // The factor falls from 1 to 0 over the slice: 0.01 s in, the offset is 0.75 of the
            // way to the new point, and at 0.03 s it is 0.25. update eases the same shakePosition
            // toward its speed noise, and this write comes at the end of the frame.
            shakePosition = Vector3::Lerp(from, to, (sliceEnd - now()) / kShakeSlice);
        } while (now() < sliceEnd && now() < end);
    }
    shakePosition = Vector3::zero();
}

// The position is restored before changeCamera, whose attach then overrides it for the views
// mounted on the bike. That call also re-parents a camera that follow detached in a crash.
void CameraController::resetCamera() {
    camTransform->setPosition(startingPosition);
    animationZOffset = 0;
    changeCamera(false);
}

void CameraController::showLightning(bool state) {
    if (engine::GameObject* g = lightning.get()) g->SetActive(state);
}

void CameraController::showWaterDrops(bool state) {
    if (engine::GameObject* g = waterDrops.get()) g->SetActive(state);
}

void CameraController::showSnowDrops(bool state) {
    if (engine::GameObject* g = snowDrops.get()) g->SetActive(state);
}

// If the game controller, the dome, its renderer or the shader cannot be found, the dome keeps the
// shader it has.
void CameraController::applyWeatherShaders(bool wet) {
    GameController* gc = GameController::instance();
    engine::GameObject* sky = skyboxGO.get();
    if (!gc || !sky) return;
    auto* renderer = sky->GetComponent<engine::Renderer>();
    if (!renderer) return;
    if (engine::Shader* shader = engine::Shader::Find(wet ? gc->unlitTextureShader : gc->skyBoxShader))
        renderer->material()->setShader(shader);
}

void CameraController::update() {
    CarController* car = bike();
    if (!car) return;
    const float dt = engine::Time::deltaTime();
    const CameraMode mode = currentCameraSettings.mode;
    const float speed = car->currentSpeed;

    // Runs from 0 to 1 in ten seconds and starts over, as the position on the sideways shake
    // curve.
    shakeAnimationTime += dt * 0.1f;
    if (shakeAnimationTime > 1) shakeAnimationTime = 0;

    // Eases toward -1 under nitro, -0.5 on gas and 0.5 on brake; gas wins when both are pressed.
    // follow uses the value as a z shift in the third-person views and, times 5, as pitch in
    // degrees on the bike.
    if (GameController::isNitroActive) {
        acceleration = Mathf::Lerp(acceleration, -1, 2 * dt);
    } else {
        const float lean = InputController::isGasPressed ? -0.5f : (InputController::isBrakePressed ? 0.5f : 0.0f);
        acceleration = Mathf::Lerp(acceleration, lean, dt);
    }

    if (GameController::isNitroActive) {
        // At speed 200 under nitro this is 0.06 in third person and 0.02 on the bike.
        shakeIntensity = speed * (isThirdPerson(mode) ? 0.0003f : 0.0001f);
        camFieldofView = currentCameraSettings.fov + 5;
    } else {
        shakeIntensity = speed * 0.0001f;
        camFieldofView = currentCameraSettings.fov;
    }

    // Must come before the pose is written, since it fills the targets and may detach the camera.
    // It also compares against oldCarPosition, which is why that is refreshed only at the end of
    // update.
    follow(dt, *car);

    const float I = shakeIntensity;
    // Scaling by time stills the rotation and road shake while the game is paused; the position
    // shake stops by itself because its step uses dt.
    const float scale = engine::Time::timeScale();
    const float sx = engine::Random::Range(-I, I);
    const float sy = engine::Random::Range(-3 * I, 3 * I);
    shakePosition = Vector3::Lerp(shakePosition, {sx, sy, 0}, 20 * dt);
    const float rx = engine::Random::Range(-I, I);
    const float ry = engine::Random::Range(-0.3f * I, 0.3f * I);
    shakeRotation = Vector3{rx, ry, 0} * scale;
    // An unknown level length gives the road's roughness at its start.
    const float along = totalRoadLenght > 0 ? car->transform().position().z / totalRoadLenght : 0.0f;
    const Vector3 roadShake = Vector3{cameraShakeCurveX.Evaluate(shakeAnimationTime), 0.5f * cameraShakeCurveY.Evaluate(along), 0} * scale;

    const bool third = isThirdPerson(mode);
    engine::Transform& t = *camTransform;
    // Outside a view switch the position is set directly, while rotation and field of view ease
    // toward their targets.
    if (!switchWindowOpen()) {
        if (third) t.setPosition(targetPosition + shakePosition * 0.5f + roadShake);
        else t.setLocalPosition(targetPosition + shakePosition * 0.1f + roadShake);
        t.setLocalRotation(Quaternion::Lerp(t.localRotation(), targetRotation, 5 * dt));
        t.setLocalEulerAngles(t.localEulerAngles() + shakeRotation * (third ? 0.5f : 1.0f));
        setFieldOfView(Mathf::Lerp(fieldOfView(), camFieldofView, 2 * dt));
    } else {
        const float blend = (now() - animationStart) / animationDuration;
        if (third) {
            t.setPosition(Vector3::Lerp(t.position(), targetPosition, blend));
            t.setLocalRotation(Quaternion::Lerp(t.localRotation(), targetRotation, blend));
        } else {
            t.setLocalEulerAngles(t.localEulerAngles() + shakeRotation);
        }
        setFieldOfView(Mathf::Lerp(fieldOfView(), camFieldofView, blend));
        // Both times at zero mean the window is closed, which is what switchWindowOpen tests.
        if (now() > animationEnd) animationStart = animationEnd = 0;
    }

    oldCarPosition = car->transform().position();
    placeSkyDome();
}

void CameraController::follow(float dt, CarController& car) {
    const CameraMode mode = currentCameraSettings.mode;
    // The camera stops reading the bike and coasts on at the last measured speed, losing 30 a
    // second: from 60 it stops after two seconds. The target rotation keeps its last value.
    if (car.carStatus == CarStatus::CRASHED) {
        // With no parent, local and world positions are the same, so the world target below also
        // works for the bike-mounted views, which update writes as local positions.
        if (camTransform->parent()) camTransform->SetParent(nullptr, true);
        carPosition.z += cameraSpeed * dt;
        cameraSpeed = std::max(cameraSpeed - 30 * dt, 0.0f);
        targetPosition = {carPosition.x, Mathf::Clamp(camTransform->position().y, 0.3f, 3.0f),
                          carPosition.z + animationZOffset + behindBike(mode)};
        return;
    }
    carPosition = car.transform().position();
    // A paused frame has no speed to measure, and a jump back is the world wrap or a reset.
    if (dt > 0 && carPosition.z >= oldCarPosition.z) cameraSpeed = (carPosition.z - oldCarPosition.z) / dt;
    const float steer = car.steeringAngle;
    const float lift = car.frontLiftAngle;
    const float speed = car.currentSpeed;
    const CarData* record = car.carData();
    // The bike's data record takes precedence over the value on the bike itself.
    const float xRotationFactor = record ? record->xRotationFactor : car.xRotationFactor;
    switch (mode) {
        case CameraMode::TOP:
            // With the bike at z 100, gas fully eased in at -0.5, no glide and no front lift, the
            // camera sits at z 94.5. At speed 200 the pitch below is 20 - 2 = 18 degrees.
            targetPosition = {carPosition.x + steer * 0.3f, 3, carPosition.z + animationZOffset + acceleration - 5 - lift * 0.5f};
            targetRotation = Quaternion::Euler(Mathf::Clamp(20 - speed / 100, 10.0f, 50.0f), 0, -3 * steer);
            break;
        case CameraMode::BACK:
            targetPosition = {carPosition.x + steer * 0.1f, 2, carPosition.z + animationZOffset + acceleration - 3 - lift * 0.5f};
            targetRotation = Quaternion::Euler(10 - lift, 0, -3 * steer);
            break;
        case CameraMode::FRONT:
            // Relative to the head locator, so the bike's own motion carries the camera and only
            // the rotation is worked out here.
            targetPosition = Vector3::zero();
            targetRotation = Quaternion::Euler(acceleration * 5, steer * 7, steer * xRotationFactor * 0.5f);
            break;
        case CameraMode::HOOD:
            targetPosition = {steer * 0.1f, 0, 0};
            targetRotation = Quaternion::Euler(acceleration * 5, steer * 7, steer * xRotationFactor * 0.8f);
            break;
        default:
            break;
    }
}

void CameraController::placeSkyDome() {
    engine::GameObject* sky = skyboxGO.get();
    if (!sky) return;
    const float z = camTransform->position().z;
    // Uses the same quality test as the far plane, so the two must change together. With the
    // camera at z 100 the dome stands at 53 on level 0 and at 245 otherwise; x and y stay 0, so it
    // does not follow sideways or vertical motion.
    sky->transform().setPosition({0, 0, DataController::instance()->qualityLevel() == 0 ? z - 47 : z + 145});
}

void CameraController::setFieldOfView(float fov) {
    if (engine::Camera* c = cam.get()) c->fieldOfView = fov;
}

// Without a camera the wanted angle is returned, so the easing in update has nothing to change.
float CameraController::fieldOfView() const {
    const engine::Camera* c = cam.get();
    return c ? c->fieldOfView : camFieldofView;
}

#pragma once
#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "platform/Camera.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/AnimationCurve.h"

class CarController;

// The one camera of the race scene. It follows the player's bike in the view the player chose
// (high behind, low behind, the rider's head, fixed to the bike), zooms under nitro, leans with
// throttle and steering, shakes with speed, road and contacts, glides in at the start of a race
// and coasts on after a crash. It carries the weather overlays and keeps the sky dome ahead.
class CameraController final : public engine::Component {
public:
    static constexpr float animationDuration = 0.01f;
    static constexpr float kFarClip = 400;
    static constexpr float kFarClipLow = 201;
    static constexpr float kNearClip = 0.25f;

    AnimationCurve starterAnimationCurve = AnimationCurve::Linear(0, 0, 1, 1);
    engine::Handle<engine::Camera> cam;
    CameraSettings currentCameraSettings;
    std::vector<CameraSettings> cameraSettings;
    engine::Transform* camTransform = nullptr;
    engine::Handle<engine::GameObject> skyboxGO;
    engine::Vector3 shakePosition;
    engine::Vector3 shakeRotation;
    float animationZOffset = 0;
    float cameraHeight = 9.6f;
    float cameraAngle = 28;
    AnimationCurve cameraShakeCurveX;
    AnimationCurve cameraShakeCurveY;
    float shakeAnimationTime = 0;
    float animationStart = 0;
    float animationEnd = 0;
    float cameraSpeed = 0;
    engine::Handle<CarController> carController;
    engine::Vector3 oldCarPosition;
    engine::Vector3 carPosition;
    engine::Vector3 startingPosition;
    engine::Vector3 targetPosition;
    engine::Quaternion targetRotation;
    bool cameraAnimated = false;
    float shakeIntensity = 0;
    float camFieldofView = 60;
    float acceleration = 0;
    engine::Handle<engine::GameObject> waterDrops;
    engine::Handle<engine::GameObject> snowDrops;
    engine::Handle<engine::GameObject> lightning;
    engine::RoutineHandle cameraEnumerator;
    float totalRoadLenght = 0;

    // The race camera; looked up in the scene when none is held.
    static CameraController* instance() { return _instance.get(); }

    void changeCamera(bool animate);
    void cameraSettingsChanged();
    void qualityChanged(int32_t newQuality);
    void screenTimerBegan();
    void gameRestarted();
    void shakeCamera(float carSpeed);
    void resetCamera();
    void showLightning(bool state);
    void showWaterDrops(bool state);
    void showSnowDrops(bool state);
    // The sky dome's shader for the race's weather: unlit with rain or snow, the sky-box one otherwise.
    void applyWeatherShaders(bool wet);

    // Running contact shakes, for tests.
    int activeShakes() const { return activeShakes_; }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    engine::Routine animateCarZ();
    engine::Routine shake(float intensity, float duration);
    void attach(CameraMode mode, CarController* car);
    void applyWeatherLook();
    void follow(float dt, CarController& car);
    void placeSkyDome();
    bool switchWindowOpen() const { return animationStart != 0 || animationEnd != 0; }
    CarController* bike();
    void setFieldOfView(float fov);
    float fieldOfView() const;

    static inline engine::InstanceSlot<CameraController> _instance;
    int activeShakes_ = 0;
};

#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Audio.h"
#include "platform/Render.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/AnimationCurve.h"
#include "race/CarController.h"
#include "race/TrafficCar.h"

class TrafficController;

enum class TriggerType : int32_t { AI = 0, EXTRA_TIME = 1 };
template <> struct EnumTraits<TriggerType> {
    static constexpr std::array<EnumEntry<TriggerType>, 2> entries{{{TriggerType::AI, "AI"}, {TriggerType::EXTRA_TIME, "EXTRA_TIME"}}};
};

// A marker on trigger areas of the scene data; no race logic reads it.
class BaseTrigger final : public engine::Component {
public:
    TriggerType triggerType = TriggerType::AI;
    void readFields(engine::FieldReader& r) override { r.read("triggerType", triggerType); }
};

// One road vehicle other than the player's bike: ordinary traffic either way, sport cars,
// long vehicles, police and the career racers. The traffic controller places it and takes
// it back; every frame it picks a target speed from the road user ahead, changes lanes to
// keep its speed, drives along its lane and checks its footprint against the bike's.
class AIController : public engine::Component, private engine::Placer {
public:
    static constexpr float speedFactor = 0.4f;
    static constexpr float blinkerDuration = 0.15f;
    static constexpr float singleblinkDuration = 0.1f;
    static constexpr float invulnerableDuration = 1.0f;

    // Not driving until the traffic places it, so the frame passes it by until then.
    AIController() { setIdle(true); }

    // Where a vehicle reports to the race. Each defaults to the bike's and the race
    // controller's own handlers; tests listen in by replacing them.
    struct RaceReports {
        std::function<void(CarController& bike, CollisionType, AIController& vehicle)> colliderEnter;
        std::function<void(CarController& bike, CollisionType, AIController& vehicle)> colliderStay;
        std::function<void(CarController& bike)> colliderExit;
        std::function<void(float direction, const std::string& carName)> nearPass;
    };
    static RaceReports defaultReports();
    static inline RaceReports reports = defaultReports();

    // Editor data.
    AIType type = AIType::NORMAL;
    AudioType hornType = AudioType::SMALL_HORN;
    int32_t level = 1;
    float minSpeed = 0;
    float maxSpeed = 0;
    float accelerationRate = 0.5f;
    float brakeRate = 1;
    float skidAngle = 0;
    float halfLength = 0;
    float halfWidth = 0;
    engine::Handle<engine::GameObject> shadow;
    std::vector<engine::Handle<engine::GameObject>> bodyObjs;
    std::vector<engine::Handle<engine::GameObject>> tires;
    std::vector<engine::Handle<engine::Renderer>> renderers;
    engine::Handle<engine::GameObject> blinkerLeft;
    engine::Handle<engine::GameObject> blinkerRight;
    engine::Handle<engine::GameObject> sirenLights;
    std::vector<engine::Handle<engine::GameObject>> stopLights;
    std::vector<engine::Handle<engine::GameObject>> farLights;
    std::vector<engine::Handle<engine::GameObject>> farFlares;

    engine::Handle<TrafficController> trafficController;

    int32_t currentLaneIndex = 0;
    int32_t targetLaneIndex = 0;
    float nextLanePosition = 0;
    float previousLanePosition = 0;

    bool isSameDirection = true;
    // Driving on the road; a pooled vehicle is not, and the frame passes it by.
    bool isActive() const { return isActive_; }
    void setActive(bool value) {
        isActive_ = value;
        setIdle(!value);
    }
    bool isColliderEnabled = true;
    bool canGiveScore = true;
    bool actionMode = false;
    float actionDifficulty = 0;

    float trafficSpeed = 1;
    float trafficMobility = 0.5f;
    float topSpeed = 0;
    float targetSpeed = 0;
    float speed = 0;

    float currentBlinkDuration = 0;
    float totalBlinkDuration = 0;
    float signalsBeginTime = 0;
    CollisionType lastCollision = CollisionType::NONE;

    float positionZ = 0;
    float totalDistance = 0;

    int32_t multiplayerIndex = 0;
    float multiplayerPositionMin = 0;
    float multiplayerPositionMax = 0;
    float multiplayerSinOffset = 0;
    int32_t multiplayerOffset = 0;
    float multiplayerXOffset = 0;
    std::vector<int32_t> multiplayerCrashedOffsets;

    bool isCrashed() const { return isCrashed_; }
    // True also starts the hazard lights and, online, marks the current lap as crashed.
    void setIsCrashed(bool value);

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;
    void lateUpdate() override;

    void setup();
    void setProperties(bool isSameDir);
    void resetAI();
    bool willChangeLane(int32_t index);
    bool handleLaneChange(float frontCarSpeed, float frontCarDistance);
    bool forceLaneChange(int32_t newLaneIndex);
    bool changeLane(int32_t newLaneIndex);
    std::vector<int32_t> findLaneToSwitch() const;
    void checkFrontCar();
    void switchStops(bool isOn);
    // Sets the brake lights at once, without switchStops' one-second hold.
    void applyStops(bool isOn);
    void switchSignals(bool isOn);
    void volumeChanged(float volume);
    float getDistance() const;
    void checkCollisions();
    // Shows or hides every mesh of the vehicle.
    void showRenderers(bool shown);

    // The vehicle's own driving state, for the screens and tests.
    bool isSwitchingLane() const { return isSwitchingLane_; }
    bool emergencyBrake() const { return emergencyBrake_; }
    float accelerationSpeed() const { return accelerationSpeed_; }
    float brakeSpeed() const { return brakeSpeed_; }
    float currentGear() const { return currentGear_; }
    float engineRPM() const { return engineRPM_; }
    float accelerationAngle() const { return accelerationAngle_; }
    float laneChangeDuration() const { return laneChangeDuration_; }
    float laneChangeTryTime() const { return laneChangeTryTime_; }
    float lastLaneChangeTime() const { return lastLaneChangeTime_; }
    float distanceToPlayer() const { return distanceToPlayer_; }
    float playerPositionZ() const { return playerPositionZ_; }
    bool isPlayerFront() const { return isPlayerFront_; }
    bool stopLightState() const { return stopLightState_; }
    bool lightState() const { return lightState_; }
    bool canBlink() const { return canBlink_; }
    // The first stop light's "_StopLight" material value: 1 lit, -0.4 dark.
    float stopLightMaterialValue() const { return stopLightMaterialValue_; }
    engine::GameObject* bodyContainer() const { return bodyContainer_.get(); }
    engine::AudioSource* engineSound() const { return engineSound_.get(); }

private:
    friend class TrafficController;
    bool isActive_ = false;
    // The z the traffic's lane index holds for this vehicle while it is in the index.
    float laneIndexZ_ = 0;
    // Where the traffic's lane searches for this vehicle ended last time, a place in each lane:
    // its neighbours change little from one frame to the next, so a search starts there.
    std::array<uint32_t, 4> laneHints_{};

    CarController* bike() const { return carController_.get(); }
    void drivingDetails(float dt);
    // The crashed roll-out; true when the frame's step ends here.
    bool crashedStep(float dt);
    void refreshPositions();
    void speedStep(float dt);
    float laneChangeMotion(float& roll);
    void moveAndTurn(float dt, float x, float roll);
    void turnToward(engine::Vector3 dir, float dt);
    void nearPassCheck();
    static void show(const engine::Handle<engine::GameObject>& h, bool shown);

    engine::Handle<CarController> carController_;
    engine::Vector3 carStartPosition_;
    engine::Vector3 startPosition_;
    engine::Quaternion startRotation_;
    engine::Handle<engine::GameObject> bodyContainer_;
    engine::Handle<engine::AudioSource> engineSound_;

    bool isSwitchingLane_ = false;
    float accelerationSpeed_ = 0;
    float brakeSpeed_ = 0;
    bool emergencyBrake_ = false;

    float currentGear_ = 1;
    float engineRPM_ = 0.1f;
    float accelerationAngle_ = 0;

    float laneChangeMovementBeginTime_ = 0;
    float laneChangeDuration_ = 3;
    float lastLaneChangeTime_ = 0;
    float laneChangeTryTime_ = 0;
    bool mobilityResult1_ = false;
    bool mobilityResult2_ = false;
    float lastMobilityCalculation_ = 0;

    bool canBlink_ = false;
    bool stopLightState_ = true;
    float stopLightTime_ = 0;
    bool lightState_ = true;
    float stopLightMaterialValue_ = -0.4f;

    bool isCrashed_ = false;

    float playerPositionZ_ = 0;
    float distanceToPlayer_ = 0;
    bool isPlayerFront_ = false;

    // The last turn toward the heading: what it started from and was asked, and whether it left
    // the rotation unchanged.
    struct Turn {
        engine::Quaternion rotation;
        engine::Vector3 dir;
        engine::Quaternion above;
        float dt = 0;
        bool settled = false;
    };
    Turn turn_;
    // The tyres' last turn and the angle it was made for.
    struct Spin {
        engine::Quaternion turn;
        float angle = 0;
        bool known = false;
    };
    Spin spin_;
    // Per tyre, the angle it has turned by since its rotation was last looked at: the turn is put
    // on when something reads the tyre, so frames nobody looks at do not rotate it.
    std::vector<float> owedSpin_;
    void place(engine::Transform& t) override;

    AnimationCurve roadCurve_;
    float totalRoadLenght_ = 0;
};

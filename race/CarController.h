/*
 * Declares the bike component together with the footprint and bike kind it works with. The public
 * fields are the live state of the ride: the per-frame step and the vehicle contacts write them,
 * and other parts of the race read them in place. Several fields only make sense together, such as
 * the three lift flags with the lift progress, or the gear with its speed table. The private part
 * holds the stages of the frame and the cached catalogue data.
 */
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/Enums.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/AnimationCurve.h"

// Only pointers and handles to these types appear below, so naming them is enough and their
// headers need not be included.
class AIController;
class RiderController;
class SoundController;
class ExhaustController;
struct CarPositionData;

enum class CarType : int32_t { PLAYER = 0, OPPONENT = 1 };
// A new CarType value needs its own entry here, and the array size has to grow with it.
template <> struct EnumTraits<CarType> {
    static constexpr std::array<EnumEntry<CarType>, 2> entries{{{CarType::PLAYER, "PLAYER"}, {CarType::OPPONENT, "OPPONENT"}}};
};

// A footprint on the road plane: x across, z along the road.
struct RoadRect {
    float x = 0;  // left edge
    float z = 0;  // back edge
    float width = 0;
    float height = 0;

    // The comparisons are strict, so footprints that merely touch do not overlap: one from x 0 to
    // 2 and one starting at x 2 are apart.
    bool Overlaps(const RoadRect& o) const {
        return x < o.x + o.width && o.x < x + width && z < o.z + o.height && o.z < z + height;
    }
};

// One bike of the race scene: the player's, or the online opponent replaying its recorded ride.
// Its fields are read directly by the race controller, traffic, vehicles, cameras, rider and HUD.
class CarController final : public engine::Component {
public:
    // Road units per second for one unit of currentSpeed: a speed of 100 covers 50 units in a
    // second.
    static constexpr float speedFactor = 0.5f;

    CarType carType = CarType::PLAYER;
    std::string model;
    CarStatus carStatus = CarStatus::NORMAL;
    // Can be negative: a crash into an oncoming vehicle gives the bike that vehicle's speed,
    // reversed.
    float currentSpeed = 0;
    // The speed the bike drifts back to without gas, and the lowest that normal braking reaches.
    // buildGearTable replaces it outside multiplayer.
    float baseSpeed = 20;
    float acceleration = 0;
    float currentRPM = 0;
    float maxRPM = 3000;
    // Counts from 1 and indexes speedAtGears, whose entries at this gear and the next are the
    // limits of its speed range.
    int32_t currentGear = 1;
    std::vector<float> speedAtGears;
    // Normally the bike's handling value; zero while the rider steers into a vehicle alongside.
    float currentStrafeSpeed = 0;
    float steeringAngle = 0;
    bool frontLifting = false;
    bool frontLiftDowning = false;
    bool frontLifted = false;
    // Progress of the lift from 0 to 1 rather than plain seconds, because lowering runs faster
    // than rising.
    float frontLiftDuration = 0;
    float frontLiftAngle = 0;
    AnimationCurve frontLiftCurve = AnimationCurve::Linear(0, 0, 1, 1);
    AnimationCurve frontLiftDownCurve = AnimationCurve::Linear(0, 0, 1, 1);
    // Despite the x in its name, this scales the sideways lean, which goes into zRotationAngle.
    float xRotationFactor = 20;
    float yRotationAngle = 0;
    float zRotationAngle = 0;
    engine::Quaternion targetRotation;
    // The sum of the level lengths already taken off z. The road distance is this plus the current
    // z, so neither should be changed alone.
    float totalDistance = 0;
    int32_t currentLaneIndex = 2;
    int32_t startLaneIndex = 2;
    float roadWidth = 6;
    float halfWidth = 0;
    float halfLength = 0;
    // The limit on each side of x = 0, so the usable road is twice as wide as this value.
    float availableRoadWidth = 6;
    bool canHitRoadSide = true;
    // The wheel spin is divided by this, so data must not set it to zero.
    float originalTireHeight = 0.287f;
    float lastPositionSend = 0;
    bool inGame = false;
    engine::Handle<engine::GameObject> affect;
    // Longest unbroken throttle (gas or nitro) of the run, for the achievements.
    float maxGasDuration = 0;
    // Goes back to zero on braking or when gas and nitro are both released.
    float currentGasDuration = 0;

    // awake() points this at the bike's own object. Until then, or if that object is gone, the
    // position comes from the component's own transform.
    engine::Handle<engine::GameObject> carTransform;
    engine::Handle<engine::GameObject> bodyTransform;
    engine::Handle<engine::GameObject> steeringTransform;
    engine::Handle<engine::GameObject> shadowGameTransform;
    engine::Handle<engine::GameObject> pivotOrbit;
    // Only the first two are spun while riding.
    std::vector<engine::Handle<engine::GameObject>> tires;

    std::string bodyShader = "Car/Body";
    std::string bodyWithDecalShader = "Car/BodyDecal";
    engine::Material bodyColorMat{"color"};
    engine::Material tireColorMat{"tire"};
    engine::Handle<engine::GameObject> headlight;
    engine::Handle<engine::GameObject> stoplight;
    engine::Handle<engine::GameObject> mirrors;
    engine::Handle<engine::GameObject> camPivot;
    engine::Handle<engine::GameObject> headPivot;
    engine::Handle<engine::GameObject> dashboardTransform;
    std::vector<engine::Handle<engine::GameObject>> muzzleContainers;
    std::vector<engine::Handle<engine::ParticleSystem>> muzzleParticleSystems;
    std::vector<engine::Handle<ExhaustController>> exhaustControllers;
    engine::Handle<RiderController> riderController;
    engine::Handle<SoundController> soundController;
    int32_t opponentOpacityShaderID = 0;

    bool hasExtraLife = true;
    float currentBlinkDuration = 0;
    float totalBlinkDuration = 0;
    float singleblinkDuration = 0.1f;
    float invulnerableDuration = 1;
    std::vector<engine::Handle<engine::MeshRenderer>> renderers;

    std::shared_ptr<CarPositionData> previousCarPositionData;
    std::shared_ptr<CarPositionData> nextCarPositionData;

    // The catalogue record by `model`, looked up once and kept.
    CarData* carData();
    void setCarData(CarData*) {}
    // A snapshot of the record taken on first use and kept for the life of the bike.
    const CachedCarData& cachedCarData();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    float getDistance() const;
    bool getIfFrontLifted() const { return frontLifted; }
    void frontLift();
    void frontLiftDown();
    engine::Vector3 getPosition() const {
        const engine::GameObject* g = carTransform.get();
        return g ? g->transform().position() : transform().position();
    }
    // Needs the table from buildGearTable and returns 0 while that has fewer than three entries.
    float rpmForSpeed() const;
    void playMuzzle();
    void stopCar();
    void hitRoadSide(bool isLeft);

    static CarController* InstantiatePlayer(const std::string& carModel);
    static CarController* InstantiatePlayer(const engine::Template& carTemplate);
    static void SetCarProperties(CarController* car);
    static CarController* InstantiateOpponent(const std::string& carModel, int32_t colorIndex, int32_t decalIndex,
                                              int32_t tireIndex);
    void prepareForGame();
    // Also sets currentSpeed to the base speed, so calling it in the middle of a ride would change
    // the bike's pace.
    void buildGearTable();
    void setColor(const CarColor& color);
    void setDecal(const CarDecal& decal);
    void setTires(const CarTire& tire);
    void SetOpponentShaders(const CarColor& color, const CarDecal& decal, const CarTire& tire);
    RiderController* SetRider();
    void SetLights(bool isOn);
    void SetMirrors(bool isOn);
    void qualityChanged(int32_t qualityLevel);
    void turnStopsOn();
    void turnStopsOff();
    void turnExhaustOn();
    void turnExhaustOff();
    void hideRider(bool hide);
    engine::GameObject* getHeadPivot() const { return headPivot.get(); }
    engine::GameObject* getCamPivot() const { return camPivot.get(); }

    RoadRect rect() const;
    // Enter, stay and exit belong together: a bump started by the first two is cleared by the exit
    // call, which also gives back full handling.
    void AIColliderEnter(CollisionType collisionType, AIController* aiController);
    void AIColliderStay(CollisionType collisionType, AIController* aiController);
    void AIColliderExit();
    void realignCar();
    void realignPosition(bool resetZ);
    void resetCar();
    void makeInvulnerable();
    void makeVulnerable();
    void handleLeftSideHit();
    void handleRightSideHit();
    void handleFrontSideHit();

private:
    void playerStep(float dt);
    void opponentStep(float dt);
    // turning is written only when the throttle is open, so the caller must set it to false
    // beforehand.
    void throttleAndSpeed(float dt, float v0, bool& turning);
    void shiftGears();
    void wheelieAndPitch(float dt);
    void pose(float dt, bool movePivot);
    void advance(float dt);
    void drivingDynamics(float dt);
    void worldWrap();
    void roadEdges();
    void raceCounters(float dt);
    void positionSample();
    void blinkStep(float dt);
    void showRenderers(bool keepLights);
    engine::Transform& root();

    CarData* carData_ = nullptr;
    // Empty until first asked for, which tells a snapshot not yet taken from one filled with
    // defaults.
    std::optional<CachedCarData> cachedCarData_;
    // The lean's share of the rectangle, kept with the body rotation it was worked out from:
    // every vehicle asks for the rectangle each frame, the body turns far less often.
    mutable engine::Quaternion leanFrom_{};
    // Mutable, so that a const method can refresh the cached value.
    mutable float leanShift_ = 0;
    mutable bool leanKnown_ = false;
};

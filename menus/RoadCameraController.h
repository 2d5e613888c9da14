#pragma once
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class CarController;
class RiderController;

// The short stretch of road behind the main menu: the player's bike with its rider rolls in
// when the main screen shows, drives off when play is pressed, and the view sways with the
// device's tilt. It follows the selected bike and hands it to the race and the online client.
class RoadCameraController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> roadCameraContainer;  // the rig that moves along the road
    engine::Handle<engine::GameObject> roadCameraOrbit;      // turned by the tilt
    engine::ResourcePath roadReflection;
    engine::Handle<CarController> currentCar;
    engine::Handle<RiderController> riderController;
    bool coming = false;
    bool going = false;
    float animSpeed = 5;
    float totalTime = 0;

    // Where the bike and the rig stand and go.
    static constexpr engine::Vector3 kBikeStart{0.48f, 0.02f, -11.11f};
    static constexpr engine::Vector3 kBikeRest{2.52f, 0.02f, 8.17f};
    static constexpr engine::Vector3 kBikeGone{2.62f, 0.02f, 17.4f};
    static constexpr engine::Vector3 kRigStart{4.25f, 0.65f, 0.86f};
    static constexpr engine::Vector3 kRigRest{4.25f, 0.7f, 9.2f};
    static constexpr engine::Vector3 kRigGone{4.25f, 0.65f, 14.23f};

    static RoadCameraController* instance();
    static void resetInstance();

    // Replaces the bike on show; empty shows none. A model the bike catalogue does not know is
    // refused with a log line and the bike on show stays.
    void ChangeCar(const std::string& carModel);
    // The roll-in, the drive-off and hiding; each does nothing with no bike on show.
    void ShowMoto();
    void GoMoto();
    void HideMoto();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void rollIn(float dt);
    void driveOff(float dt);
    // Blends the bike, the rig, the steering and the rider's look one step toward a pose, and
    // turns the wheels by the way the bike moved.
    struct Pose {
        engine::Vector3 rig;
        float steering;
        engine::Vector3 bike;
        engine::Quaternion bikeRotation;
        engine::Quaternion bodyRotation;
        engine::Vector3 lookOffset;
    };
    void blendToward(const Pose& pose, float k);
    void tilt(float dt);

    static engine::InstanceSlot<RoadCameraController> _instance;
};

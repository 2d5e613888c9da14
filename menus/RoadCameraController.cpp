/*
 * Stages the bike shown behind the menu and moves it, its camera rig and the rider's gaze between
 * fixed poses. ChangeCar builds the bike and publishes its data for the race and the online
 * client; ShowMoto and GoMoto then pick a motion by setting coming or going. update advances the
 * chosen motion through blendToward, and the motion clears its own flag once the rig has arrived.
 * The device tilt is applied separately to the orbit object, so it works during a motion and at
 * rest.
 */
#include "menus/RoadCameraController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "online/GameData.h"
#include "online/MultiplayerConnection.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "race/CarController.h"
#include "race/RiderController.h"

VANTORIA_REGISTER_COMPONENT(RoadCameraController);

using engine::Quaternion;
using engine::Vector3;

engine::InstanceSlot<RoadCameraController> RoadCameraController::_instance;

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { RoadCameraController::resetInstance(); });
    return true;
}();

// The distance, in local units, at which the rig counts as arrived. Blending by a fraction of the
// remaining way gets close without landing exactly, so the motions need such a margin to end.
constexpr float kArrived = 0.01f;
constexpr float kWheelDegreesPerUnit = 120;
constexpr float kShowSpeed = 150;
constexpr float kShowAcceleration = 50;
constexpr float kShowLean = 15.77f;
constexpr float kRestYaw = 7.15f;
constexpr float kRestBodyYaw = -0.51f;
constexpr float kDriveOffSeconds = 10;
constexpr float kTiltDegrees = 5;
constexpr float kTiltRate = 20;

int32_t indexOf(const GarageItem* item) { return item ? item->index : 0; }
}  // namespace

RoadCameraController* RoadCameraController::instance() { return _instance.get(); }

void RoadCameraController::resetInstance() { _instance.clear(); }

void RoadCameraController::readFields(engine::FieldReader& r) {
    r.read("roadCameraContainer", roadCameraContainer);
    r.read("roadCameraOrbit", roadCameraOrbit);
    r.read("roadReflection", roadReflection);
    r.read("animSpeed", animSpeed);
}

void RoadCameraController::awake() { _instance.set(this); }

void RoadCameraController::onEnable() { DataController::carChanged.add(this, &RoadCameraController::ChangeCar); }

void RoadCameraController::onDisable() { DataController::carChanged.removeAll(this); }

void RoadCameraController::onDestroy() {
    // The slot is cleared just when it still holds this object, so a newer camera that has
    // registered meanwhile stays reachable.
    if (_instance.peek() == this) _instance.clear();
}

void RoadCameraController::start() {
    // The bike must exist before ShowMoto, which returns at once when there is none.
    ChangeCar(DataController::instance()->lastSelectedCarModel());
    ShowMoto();
    engine::Shader::WarmupAllShaders();
}

void RoadCameraController::ChangeCar(const std::string& carModel) {
    // The model names a template; only a bike of the catalogue becomes a resource path.
    CarData* record = carModel.empty() ? nullptr : ApplicationData::getCarWithModel(carModel);
    // The record's own model must match exactly, so a lookup that answers with some other bike is
    // refused too. Past this check, a model that is not empty has a valid record, which the online
    // data below relies on.
    if (!carModel.empty() && (!record || record->model != carModel)) {
        engine::Debug::LogWarning("RoadCameraController: '" + carModel +
                                  "' is no bike of the catalogue; the bike on show stays");
        return;
    }

    // Both motions stop before the old bike goes. The new one waits at kBikeStart until ShowMoto
    // is called.
    coming = false;
    going = false;
    if (CarController* old = currentCar.get()) engine::Destroy(old->gameObject());
    currentCar.reset();
    riderController.reset();
    ApplicationData::playerCar = carModel;
    if (carModel.empty()) return;

    // The bike becomes a child of this object, which is why its positions are set as local ones.
    engine::GameObject* bike = engine::Instantiate("Cars/" + carModel, gameObject());
    CarController* car = bike ? bike->GetComponent<CarController>() : nullptr;
    if (!car) {
        engine::Debug::LogError("RoadCameraController: bike '" + carModel + "' has no model to show");
        if (bike) engine::Destroy(bike);
        return;
    }
    currentCar.reset(car);
    engine::Transform& t = bike->transform();
    t.setLocalPosition(kBikeStart);
    t.setLocalRotation(Quaternion::identity());
    car->SetMirrors(false);
    riderController.reset(car->SetRider());

    // A colour, decal or tire that was not chosen is sent as index 0, because indexOf maps a null
    // item to 0.
    MultiplayerConnection::CarData =
        MultiPlayerCarData(carModel, record->currentPR(), indexOf(record->lastSelectedColor()),
                           indexOf(record->lastSelectedDecal()), indexOf(record->lastSelectedTire()),
                           record->upgradedMaxSpeed(), record->upgradedBraking(), record->upgradedHandling(),
                           record->upgradedAcceleration(), record->upgradedNitro());
}

void RoadCameraController::ShowMoto() {
    CarController* car = currentCar.get();
    if (!car) return;
    // The drive-off derives its blend fraction from totalTime, so a value left from an earlier run
    // would make the next one start with a jump.
    totalTime = 0;
    car->gameObject()->SetActive(true);
    car->currentSpeed = kShowSpeed;
    car->acceleration = kShowAcceleration;
    car->steeringAngle = 0;
    car->gameObject()->transform().setLocalPosition(kBikeStart);
    car->gameObject()->transform().setLocalRotation(Quaternion::identity());
    if (engine::GameObject* body = car->bodyTransform.get())
        body->transform().setLocalRotation(Quaternion::Euler(0, 0, kShowLean));
    car->SetLights(true);
    if (engine::GameObject* rig = roadCameraContainer.get()) rig->transform().setLocalPosition(kRigStart);
    engine::Shader::SetGlobalTexture("_ReflectionTex", roadReflection.path);
    coming = true;
    going = false;
}

void RoadCameraController::GoMoto() {
    if (!currentCar.get()) return;
    totalTime = 0;
    coming = false;
    going = true;
}

void RoadCameraController::HideMoto() {
    CarController* car = currentCar.get();
    if (!car) return;
    car->gameObject()->SetActive(false);
    car->SetLights(false);
}

void RoadCameraController::update() {
    const float dt = engine::Time::deltaTime();
    if (coming) rollIn(dt);
    if (going) driveOff(dt);
    tilt(dt);
}

// Eases in by covering a fixed share of the remaining way per frame. With animSpeed 5 at 60 frames
// a second the share is 5 / 60, about 0.083, so the bike starts fast and slows down; the rig's
// 8.34 units shrink to kArrived in roughly 1.3 seconds.
void RoadCameraController::rollIn(float dt) {
    CarController* car = currentCar.get();
    if (!car) {
        coming = false;
        return;
    }
    const CarData* record = car->carData();
    const float lean = record ? record->xRotationFactor : car->xRotationFactor;
    blendToward({kRigRest, lean / 30, kBikeRest, Quaternion::Euler(0, kRestYaw, 0),
                 Quaternion::Euler(0, kRestBodyYaw, -lean), {0, -1, 2}},
                dt * animSpeed);
    engine::GameObject* rig = roadCameraContainer.get();
    // The rig's distance stands for the whole pose, since the parts blend by the same fraction.
    // When the rig has 0.01 of its 8.34 units left, the bike has about 0.02 of its 19.4 left.
    if (!rig || Vector3::Distance(rig->transform().localPosition(), kRigRest) <= kArrived) coming = false;
}

void RoadCameraController::driveOff(float dt) {
    if (!currentCar.get()) {
        going = false;
        return;
    }
    totalTime += dt;
    // The fraction grows with the time since GoMoto, so the bike pulls away gently and then
    // faster. After one second it is 0.1 per frame; from the rest pose at 60 frames a second the
    // rig arrives after about 1.4 seconds, long before the fraction reaches 1.
    blendToward({kRigGone, 0, kBikeGone, Quaternion::identity(), Quaternion::identity(), {0, 0, 20}},
                totalTime / kDriveOffSeconds);
    engine::GameObject* rig = roadCameraContainer.get();
    if (!rig || Vector3::Distance(rig->transform().localPosition(), kRigGone) <= kArrived) going = false;
}

// Needs a bike on show: the car is used unchecked, and both callers test it first. The rig, the
// body, the rider and the wheels may be missing and are then skipped.
void RoadCameraController::blendToward(const Pose& pose, float k) {
    CarController* car = currentCar.get();
    engine::Transform& bike = car->gameObject()->transform();
    // The position is kept from before the move, because the wheel turn below is worked out from
    // the distance covered in this step.
    const Vector3 p0 = bike.localPosition();
    engine::GameObject* rig = roadCameraContainer.get();
    if (rig) rig->transform().setLocalPosition(Vector3::Lerp(rig->transform().localPosition(), pose.rig, k));
    car->steeringAngle = engine::Mathf::Lerp(car->steeringAngle, pose.steering, k);
    bike.setLocalPosition(Vector3::Lerp(bike.localPosition(), pose.bike, k));
    bike.setLocalRotation(Quaternion::Lerp(bike.localRotation(), pose.bikeRotation, k));
    if (engine::GameObject* body = car->bodyTransform.get())
        body->transform().setLocalRotation(Quaternion::Lerp(body->transform().localRotation(), pose.bodyRotation, k));
    RiderController* rider = riderController.get();
    engine::GameObject* look = rider ? rider->lookatPivot.get() : nullptr;
    if (look && rig) {
        engine::Transform& l = look->transform();
        // The target is the rig's position after this step's move, so the gaze follows the rig
        // while it travels.
        l.setPosition(Vector3::Lerp(l.position(), rig->transform().position() + pose.lookOffset, k));
    }
    // The wheels roll by the way actually covered, so they slow as the bike comes to rest.
    const float turn = Vector3::Distance(bike.localPosition(), p0) * kWheelDegreesPerUnit;
    // With 120 degrees per unit, a step of 0.5 units turns a wheel by 60 degrees. The first two
    // entries of tires are turned, and a shorter list is allowed.
    for (size_t i = 0; i < car->tires.size() && i < 2; ++i)
        if (engine::GameObject* wheel = car->tires[i].get()) wheel->transform().Rotate({turn, 0, 0});
}

void RoadCameraController::tilt(float dt) {
    engine::GameObject* orbit = roadCameraOrbit.get();
    if (!orbit) return;
    const Vector3 a = engine::Input::acceleration();
    engine::Transform& t = orbit->transform();
    // A reading of 0.5 on x asks for a yaw of 2.5 degrees. At 60 frames a second a third of the
    // gap is closed per frame, which smooths the sensor's jitter.
    t.setLocalRotation(
        Quaternion::Lerp(t.localRotation(), Quaternion::Euler(-a.y * kTiltDegrees, a.x * kTiltDegrees, 0), dt * kTiltRate));
}

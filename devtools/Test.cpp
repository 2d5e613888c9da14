/*
 * Prepares the bikes of a developer scene for tuning the rider's pose and the lights. start() sets
 * the global shader values, mounts a rider on each active bike and aims the rider's IK at locator
 * objects found by name on the bike. It keeps handles to the bike and rider, which update() passes
 * to drive() every frame. mountRider() and drive() are static and use no scene object's state, so
 * Test1 shares them.
 */
#include "devtools/Test.h"

#include "core/CarData.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "race/CarController.h"
#include "race/RiderController.h"

VANTORIA_REGISTER_COMPONENT(Test);

using engine::GameObject;

namespace {
// Accepts a null parent and returns null for a missing child, so a bike lacking a steering object
// or a locator ends up with an empty target instead of a crash.
GameObject* child(GameObject* parent, const char* name) {
    if (!parent) return nullptr;
    engine::Transform* t = parent->transform().Find(name);
    return t ? t->gameObject() : nullptr;
}

// Called without a goal, it clears any bend goal the limb already had, so an old one cannot linger
// on a reused solver.
void setLimb(engine::LimbIK& limb, GameObject* target, engine::IKBendModifier bend, GameObject* goal = nullptr) {
    limb.target.reset(target);
    limb.IKPositionWeight = 1;
    limb.IKRotationWeight = 1;
    limb.bendModifierWeight = 0.5f;
    limb.bendModifier = bend;
    limb.bendGoal.reset(goal);
}

// The local values are set after parenting because they are relative to the new parent; the object
// then sits exactly on it.
void placeAt(GameObject* obj, GameObject* parent) {
    obj->transform().SetParent(&parent->transform(), false);
    obj->transform().setLocalPosition({0, 0, 0});
    obj->transform().setLocalRotation(engine::Quaternion::identity());
    obj->transform().setLocalScale({1, 1, 1});
}
}  // namespace

RiderController* Test::mountRider(CarController* car) {
    if (!car) return nullptr;
    CarData* record = car->carData();
    GameObject* body = car->bodyTransform.get();
    if (!record || !body) {
        engine::Debug::LogWarning("Test: bike '" + car->gameObject()->name + "' has no record or body; no rider mounted");
        return nullptr;
    }
    const std::string path = "Driver/" + std::string(enumName(record->rider));
    // Checking first lets a missing figure end in the warning below without an attempt to load it.
    GameObject* figure = engine::Resources::exists(path) ? engine::Instantiate(path, body) : nullptr;
    if (!figure) {
        engine::Debug::LogWarning("Test: rider '" + path + "' is missing");
        return nullptr;
    }
    figure->transform().setLocalScale({1, 1, 1});
    figure->transform().setLocalPosition({0, 0, 0});
    figure->transform().setLocalRotation(engine::Quaternion::identity());
    // The figure may already have bound itself while waking; either way it must ride this bike.
    auto* rider = figure->GetComponent<RiderController>();
    // A rider already bound to this bike is kept. Otherwise mount() binds it and its result takes
    // over, which is why null is tested again afterwards.
    if (rider && rider->carController.get() != car) rider = RiderController::mount(car, figure);
    if (!rider) return nullptr;
    // Bike and rider must point at each other. The pelvis and foot locators are looked up under
    // the body, the spine and look ones under the bike object itself.
    car->riderController.reset(rider);
    rider->carController.reset(car);
    rider->pelvisPivot.reset(child(body, "pelvisPos"));
    rider->spinePivot.reset(child(car->gameObject(), "spineIK"));
    rider->leftFootPivot.reset(child(body, "leftFootIK"));
    rider->rightFootPivot.reset(child(body, "rightFootIK"));
    rider->lookatPivot.reset(child(car->gameObject(), "lookIK"));
    rider->camPivot = car->camPivot;
    // Edit mode makes drive() return early, so the scene's steering and speed do not reach the
    // bike until the flag is cleared.
    rider->editMode = true;

    if (engine::Camera* cam = engine::Camera::main()) {
        // The camera moves with each mount, so with several bikes it ends on the last one that has
        // a pivot.
        if (GameObject* pivot = car->camPivot.get()) placeAt(cam->gameObject(), pivot);
    } else {
        engine::Debug::LogWarning("Test: no main camera to put on the bike");
    }
    return rider;
}

void Test::drive(CarController* car, RiderController* rider, float steeringAngle, float currentSpeed) {
    // Null arguments are normal here: update() passes them when no rider was mounted or when the
    // bike or rider has since been destroyed.
    if (!car || !rider || rider->editMode) return;
    car->steeringAngle = steeringAngle;
    car->currentSpeed = currentSpeed;
}

void Test::readFields(engine::FieldReader& r) {
    r.read("reflectionTexture", reflectionTexture);
    r.read("motorLights", motorLights);
    r.read("trafficLights", trafficLights);
    r.read("steeringAngle", steeringAngle);
    r.read("currentSpeed", currentSpeed);
}

void Test::start() {
    engine::Shader::SetGlobalTexture("_ReflectionTex", reflectionTexture);
    engine::Shader::SetGlobalTexture("_TrafficReflectionTex", reflectionTexture);
    // The shaders take the switches as 1 or 0. They are written once here, so changing the fields
    // later does not change the lights.
    engine::Shader::SetGlobalFloat("_Lights", motorLights ? 1.0f : 0.0f);
    engine::Shader::SetGlobalFloat("_TrafficLights", trafficLights ? 1.0f : 0.0f);

    for (CarController* car : engine::FindObjectsOfType<CarController>()) {
        if (!car->gameObject()->activeInHierarchy()) continue;
        RiderController* rider = mountRider(car);
        if (!rider) continue;
        // Each mounted bike overwrites the handles, so of several only the last is driven by
        // update() and returned by the accessors.
        car_.reset(car);
        rider_.reset(rider);
        GameObject* figure = rider->gameObject();
        auto* ik = figure->GetComponent<engine::BipedIK>();
        // A solver already on the figure is reused, so that two do not work on the same bones.
        if (!ik) ik = figure->AddComponent<engine::BipedIK>();
        ik_.reset(ik);
        GameObject* bar = car->steeringTransform.get();
        GameObject* body = car->bodyTransform.get();
        ik->spine.target.reset(child(car->gameObject(), "spineIK"));
        // At 0.3 the spine is drawn only part of the way to its locator, while the hands and feet,
        // at weight 1, follow theirs fully.
        ik->spine.IKPositionWeight = 0.3f;
        ik->spine.tolerance = 0.5f;
        ik->spine.useRotationLimits = true;
        // The hands bend towards separate goal objects, which are the steering object's children
        // named as knee goals. The feet below bend by their targets and need no goal.
        setLimb(ik->rightHand, child(bar, "rightHandIK"), engine::IKBendModifier::Goal, child(bar, "rightKneeGoal"));
        setLimb(ik->leftHand, child(bar, "leftHandIK"), engine::IKBendModifier::Goal, child(bar, "leftKneeGoal"));
        ik->lookAt.target.reset(child(car->gameObject(), "lookIK"));
        ik->lookAt.IKPositionWeight = 1;
        ik->lookAt.bodyWeight = 0.1f;
        ik->lookAt.headWeight = 1;
        ik->lookAt.eyesWeight = 0.5f;
        setLimb(ik->rightFoot, child(body, "rightFootIK"), engine::IKBendModifier::Target);
        setLimb(ik->leftFoot, child(body, "leftFootIK"), engine::IKBendModifier::Target);
    }
}

void Test::update() { drive(car_.get(), rider_.get(), steeringAngle, currentSpeed); }

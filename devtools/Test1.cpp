/*
 * Sets up a second version of the rider test scene, sharing mountRider() and drive() with Test but
 * using the IK differently. The spine solver is aimed at the pelvis locator, look-at is turned
 * off, and the hands and feet get targets without bend settings. start() does this once, and
 * update() then passes the steering and speed on each frame.
 */
#include "devtools/Test1.h"

#include "platform/Render.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "devtools/Test.h"

VANTORIA_REGISTER_COMPONENT(Test1);

using engine::GameObject;

namespace {
GameObject* child(GameObject* parent, const char* name) {
    if (!parent) return nullptr;
    engine::Transform* t = parent->transform().Find(name);
    return t ? t->gameObject() : nullptr;
}

// The bend modifier and goal are left alone, so whatever the figure's solver already holds stays
// in force.
void setTarget(engine::LimbIK& limb, GameObject* target) {
    limb.target.reset(target);
    limb.IKPositionWeight = 1;
    limb.IKRotationWeight = 1;
}
}  // namespace

void Test1::readFields(engine::FieldReader& r) {
    r.read("reflectionTexture", reflectionTexture);
    r.read("steeringAngle", steeringAngle);
    r.read("currentSpeed", currentSpeed);
}

void Test1::start() {
    engine::Shader::SetGlobalTexture("_ReflectionTex", reflectionTexture);
    engine::Shader::SetGlobalFloat("_Lights", 1);

    for (CarController* car : engine::FindObjectsOfType<CarController>()) {
        if (!car->gameObject()->activeInHierarchy()) continue;
        RiderController* rider = Test::mountRider(car);
        if (!rider) continue;
        // With several active bikes, the last one mounted stays in the handles and is the one
        // update() drives.
        car_.reset(car);
        rider_.reset(rider);
        GameObject* bar = car->steeringTransform.get();
        GameObject* body = car->bodyTransform.get();
        // The pelvis is this component's own object, so riders on several bikes would all share
        // it.
        rider->riderPelvis.reset(gameObject());
        rider->leftHand.reset(child(bar, "leftHandIK"));
        rider->rightHand.reset(child(bar, "rightHandIK"));

        // The whole-body rig: the body solver holds the pelvis on its locator, limbs by target only.
        GameObject* figure = rider->gameObject();
        auto* ik = figure->GetComponent<engine::BipedIK>();
        if (!ik) ik = figure->AddComponent<engine::BipedIK>();
        ik_.reset(ik);
        ik->spine.target.reset(child(body, "pelvisPos"));
        ik->spine.IKPositionWeight = 0.5f;
        ik->spine.tolerance = 0;
        ik->spine.useRotationLimits = false;
        // A reused solver may already have a look-at target and weight; both are cleared so the
        // head is not turned.
        ik->lookAt.target.reset();
        ik->lookAt.IKPositionWeight = 0;
        setTarget(ik->rightHand, child(bar, "rightHandIK"));
        setTarget(ik->leftHand, child(bar, "leftHandIK"));
        setTarget(ik->rightFoot, child(body, "rightFootIK"));
        setTarget(ik->leftFoot, child(body, "leftFootIK"));
    }
}

void Test1::update() { Test::drive(car_.get(), rider_.get(), steeringAngle, currentSpeed); }

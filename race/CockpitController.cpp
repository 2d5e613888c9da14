/*
 * Attaches the cockpit to the player's bike and moves wheel and needles each frame. start takes
 * the bike from GameController::carController, so that handle must be filled by then; without a
 * bike it logs a warning and update does nothing.
 */
#include "race/CockpitController.h"

#include "platform/Log.h"
#include "platform/Time.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/InputController.h"

VANTORIA_REGISTER_COMPONENT(CockpitController);

using engine::Quaternion;

void CockpitController::readFields(engine::FieldReader& r) {
    r.read("driverTemplate", driverTemplate);
    r.read("wheelTransform", wheelTransform);
    r.read("_transform", _transform);
    r.read("cameraTransform", cameraTransform);
    r.read("pinForSpeed", pinForSpeed);
    r.read("pinForRPM", pinForRPM);
    r.read("curveForSpeed", curveForSpeed);
    r.read("curveForRPM", curveForRPM);
}

void CockpitController::start() {
    if (engine::GameObject* wheel = wheelTransform.get(); wheel && !driverTemplate.empty())
        engine::Instantiate(driverTemplate.path, wheel);
    carController = GameController::carController;
    CarController* car = carController.get();
    engine::GameObject* cockpit = _transform.get();
    if (!car) {
        engine::Debug::LogWarning("Cockpit '" + gameObject()->name + "' found no player bike to sit on");
        return;
    }
    if (cockpit) {
        // Parented first, then moved to the local origin, so that the cockpit sits exactly at the
        // bike's own position.
        cockpit->setParent(car->gameObject(), false);
        cockpit->transform().setLocalPosition({0, 0, 0});
    }
}

void CockpitController::update() {
    CarController* car = carController.get();
    if (!car) return;
    if (engine::GameObject* cockpit = _transform.get())
        cockpit->transform().setRotation(Quaternion::Lerp(car->transform().rotation(), Quaternion::identity(), 0.85f));
    if (engine::GameObject* wheel = wheelTransform.get()) {
        engine::Transform& t = wheel->transform();
        // The wheel covers part of the remaining turn each frame: a third at 60 frames a second,
        // since 20 / 60 is 0.33. The factor reaches 1 at frames of 0.05 seconds.
        t.setRotation(Quaternion::Lerp(t.rotation(), Quaternion::Euler(338, 180, InputController::steeringAngle * 30),
                                       20 * engine::Time::deltaTime()));
    }
    // The curves turn speed and engine speed straight into needle angles in degrees.
    if (engine::GameObject* pin = pinForSpeed.get()) pin->transform().setEulerAngles({321, 180, curveForSpeed.Evaluate(car->currentSpeed)});
    if (engine::GameObject* pin = pinForRPM.get()) pin->transform().setEulerAngles({321, 180, curveForRPM.Evaluate(car->currentRPM)});
}

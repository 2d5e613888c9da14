/*
 * Moves a prop at constant speed from a start locator to an end locator and puts it back at the
 * start on arrival. Movement waits for a delayed call that sets the move flag, which update checks
 * every frame.
 */
#include "race/LocomotiveController.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(LocomotiveController);

void LocomotiveController::readFields(engine::FieldReader& r) {
    r.read("startPos", startPos);
    r.read("endPos", endPos);
    r.read("speed", speed);
    r.read("startDelay", startDelay);
    r.read("move", move);
}

void LocomotiveController::StartMove() { move = true; }

void LocomotiveController::start() {
    myTransform = &transform();
    if (engine::GameObject* from = startPos.get()) myTransform->setPosition(from->transform().position());
    // If the data already sets move, the prop travels from the first update and the delay has no
    // effect.
    invoke("StartMove", startDelay, [this] { StartMove(); });
}

void LocomotiveController::update() {
    if (!move || !myTransform) return;
    engine::GameObject* from = startPos.get();
    engine::GameObject* to = endPos.get();
    // A missing locator skips the frame; the prop waits where it is.
    if (!from || !to) {
        if (!warnedMissing_) engine::Debug::LogWarning("LocomotiveController on '" + gameObject()->name + "' misses a locator and stands still");
        warnedMissing_ = true;
        return;
    }
    const engine::Vector3 target = to->transform().position();
    // The jump back and the first step away happen in one frame, so the prop does not pause at the
    // start.
    if (engine::Vector3::Distance(myTransform->position(), target) < kArrivalDistance)
        myTransform->setPosition(from->transform().position());
    myTransform->setPosition(engine::Vector3::MoveTowards(myTransform->position(), target, speed * engine::Time::deltaTime()));
}

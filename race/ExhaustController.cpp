/*
 * Switches the flame object and remembers the last request, so isOn() answers even when the flame
 * object is gone.
 */
#include "race/ExhaustController.h"

#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(ExhaustController);

void ExhaustController::TurnOn() {
    isOn_ = true;
    if (auto* f = fire.get()) f->SetActive(true);
}

void ExhaustController::TurnOff() {
    isOn_ = false;
    if (auto* f = fire.get()) f->SetActive(false);
}

void ExhaustController::readFields(engine::FieldReader& r) { r.read("fire", fire); }

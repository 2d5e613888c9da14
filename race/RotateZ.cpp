/*
 * Adds speed times the frame time to the object's z angle in update, and does nothing until start
 * has stored the transform.
 */
#include "race/RotateZ.h"

#include "platform/Scene.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(RotateZ);

void RotateZ::readFields(engine::FieldReader& r) { r.read("speed", speed); }

void RotateZ::start() { myTransform = &transform(); }

void RotateZ::update() {
    if (!myTransform) return;
    engine::Vector3 angles = myTransform->eulerAngles();
    angles.z += speed * engine::Time::deltaTime();
    myTransform->setEulerAngles(angles);
}

#pragma once
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/AnimationCurve.h"

class CarController;

// The cockpit prop: a driver figure at a steering wheel that turns with the input, and two
// gauge needles for speed and engine speed. It shows only part of the bike's lean.
class CockpitController final : public engine::Component {
public:
    engine::ResourcePath driverTemplate;
    engine::Handle<engine::GameObject> wheelTransform;
    engine::Handle<CarController> carController;
    engine::Handle<engine::GameObject> _transform;
    engine::Handle<engine::GameObject> cameraTransform;
    engine::Handle<engine::GameObject> pinForSpeed;
    engine::Handle<engine::GameObject> pinForRPM;
    AnimationCurve curveForSpeed;
    AnimationCurve curveForRPM;

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;
};

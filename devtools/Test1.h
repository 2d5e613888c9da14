#pragma once
#include <string>

#include "platform/IK.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class CarController;
class RiderController;

// Like Test, with a whole-body rig whose pelvis is this object; only the bike's lights are lit.
class Test1 final : public engine::Component {
public:
    std::string reflectionTexture;
    float steeringAngle = 0;
    float currentSpeed = 0;

    CarController* currentCar() const { return car_.get(); }
    RiderController* rider() const { return rider_.get(); }
    engine::BipedIK* ik() const { return ik_.get(); }

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;

private:
    engine::Handle<CarController> car_;
    engine::Handle<engine::BipedIK> ik_;
    engine::Handle<RiderController> rider_;
};

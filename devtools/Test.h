#pragma once
#include <string>

#include "platform/IK.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class CarController;
class RiderController;

// Developer scene tool: mounts a rider on every active bike of a test scene so the rider's pose
// and the lights can be tuned; once the rider leaves edit mode the scene's values drive the bike.
// No game flow places it.
class Test final : public engine::Component {
public:
    std::string reflectionTexture;
    bool motorLights = false;
    bool trafficLights = false;
    float steeringAngle = 0;
    float currentSpeed = 0;

    CarController* currentCar() const { return car_.get(); }
    RiderController* rider() const { return rider_.get(); }
    engine::BipedIK* ik() const { return ik_.get(); }

    // The rider figure of the bike's record made under its body, bound to the bike in edit mode;
    // the main camera moves onto the bike's camera pivot. Nothing (with a log line) when the bike
    // has no record, body or figure.
    static RiderController* mountRider(CarController* car);
    // Copies the scene's pose values onto the bike once its rider left edit mode.
    static void drive(CarController* car, RiderController* rider, float steeringAngle, float currentSpeed);

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;

private:
    engine::Handle<CarController> car_;
    engine::Handle<engine::BipedIK> ik_;
    engine::Handle<RiderController> rider_;
};

#pragma once
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class CarController;

// The rider figure on a bike: dressed in the bike's suit, it leans with the steering, folds
// over the tank with speed, sits up in a wheelie, and hides its head for the cockpit views.
class RiderController final : public engine::Component {
public:
    bool editMode = false;
    engine::Handle<engine::GameObject> riderPelvis;
    engine::Handle<engine::GameObject> leftHand;
    engine::Handle<engine::GameObject> rightHand;
    engine::Handle<engine::GameObject> headPivot;
    std::vector<engine::Handle<engine::GameObject>> renderers;
    engine::Handle<engine::GameObject> bodyMaterial;
    engine::Handle<engine::GameObject> helmetMaterial;
    engine::Handle<CarController> carController;
    engine::Handle<engine::GameObject> pelvisPivot;
    engine::Handle<engine::GameObject> spinePivot;
    engine::Handle<engine::GameObject> leftFootPivot;
    engine::Handle<engine::GameObject> rightFootPivot;
    engine::Handle<engine::GameObject> camPivot;
    engine::Handle<engine::GameObject> lookatPivot;
    engine::Vector3 spinePos;
    float dirFactor = 0;
    engine::Vector3 spineBasePos;
    engine::Handle<engine::Animation> animator;
    bool isVisible = true;

    // Binds a rider figure made under a bike's body to that bike: the rig's targets and
    // weights, and the rider's locators. Answers the rider, or none (with a log line).
    static RiderController* mount(CarController* car, engine::GameObject* rider);
    // Whether a part is one of the head parts hidden in the cockpit views.
    static bool isHeadPart(const std::string& partName);

    void HideRider(bool hide);
    void ToggleRenderers();
    void SetRider();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void update() override;

private:
    void dress();
    void placePelvisOnLocator();
};

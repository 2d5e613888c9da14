#pragma once
#include "platform/Object.h"

// A prop that travels from one locator to another again and again, such as a train.
class LocomotiveController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> startPos;
    engine::Handle<engine::GameObject> endPos;
    float speed = 1;  // units per second
    float startDelay = 0;  // seconds of game time
    bool move = false;
    engine::Transform* myTransform = nullptr;

    static constexpr float kArrivalDistance = 0.01f;

    void StartMove();

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;

private:
    bool warnedMissing_ = false;
};

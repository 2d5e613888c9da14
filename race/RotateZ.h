#pragma once
#include "platform/Object.h"

// A prop that spins about its world z axis on game time.
class RotateZ final : public engine::Component {
public:
    float speed = 50;  // degrees per second
    engine::Transform* myTransform = nullptr;

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;
};

#pragma once
#include "platform/Object.h"

// One exhaust flame, lit while nitro burns.
class ExhaustController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> fire;

    void TurnOn();
    void TurnOff();
    bool isOn() const { return isOn_; }

    void readFields(engine::FieldReader& r) override;

private:
    bool isOn_ = false;
};

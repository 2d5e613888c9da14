#pragma once
#include <cstdint>

#include "platform/Object.h"
#include "platform/Render.h"

class CarController;

// Snow that rides ahead of the player's bike, placed after every object's ordinary step.
class SnowController final : public engine::Component {
public:
    engine::Transform* myTransform = nullptr;
    engine::Handle<engine::ParticleSystem> myParticleSystem;
    engine::Handle<CarController> carController;

    void SetQuality(int32_t level);

    void onEnable() override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;

private:
    void takeParts();
    bool partsTaken_ = false;
};

#pragma once
#include <cstdint>

#include "platform/Object.h"
#include "platform/Render.h"

class CarController;

// Rain that rides ahead of the player's bike: the main emitter on its own object, a spray
// emitter and an optional rain sound that follows the sound-effect volume.
class RainController final : public engine::Component {
public:
    engine::Handle<engine::ParticleSystem> spitParticleSystem;
    engine::Transform* myTransform = nullptr;
    engine::Handle<engine::ParticleSystem> myParticleSystem;
    engine::Handle<CarController> carController;

    void SetQuality(int32_t level);
    void volumeChanged(float newVolume);

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

private:
    void takeParts();
    bool partsTaken_ = false;
};

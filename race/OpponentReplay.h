#pragma once

#include "platform/Object.h"

class CarController;
class MultiplayerData;

// Drives the online opponent's bike from the recorded ride: x and distance interpolated between
// the two samples around the race clock, steering from the samples, speed from the motion. It
// sits on the opponent's bike and runs after the bike's own opponent step (blinking, the crashed
// roll-out), which it leaves to the bike.
class OpponentReplay final : public engine::Component {
public:
    static constexpr float opaqueDistance = 3;

    void update() override;

    // One replay frame of the opponent against `ride` at the race clock `gameTime`.
    static void step(CarController& car, MultiplayerData* ride, float gameTime, float dt);
    // Moves the sample pair on so the next sample is the first one at or after `gameTime`.
    static void advanceSamples(CarController& car, MultiplayerData& ride, float gameTime);
    // "_OpponentOpacity" for the opponent this far from the player.
    static float opacityAt(float distance);
};

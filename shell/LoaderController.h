#pragma once
#include "platform/Object.h"
#include "platform/Routine.h"

// The boot scene's loader: applies the stored quality, then moves on to the intro cinematic
// while it is still to be shown, else to the main menu.
class LoaderController final : public engine::Component {
public:
    static constexpr float kWaitSeconds = 1.0f;

    void start() override;
    engine::Routine load();

    // The shaders' level of detail for a quality level: 200, 250, else 500.
    static int shaderLevelOfDetail(int qualityLevel);
};

#pragma once
#include "platform/Object.h"
#include "platform/Routine.h"

// The intro screen: moves on to the main menu after a while or when the player skips it. A
// button on the same object is its skip button.
class IntroController final : public engine::Component {
public:
    static constexpr float kIntroSeconds = 15.0f;

    engine::Handle<engine::GameObject> loading;  // shown while the menu loads

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    // The skip button: moves on at once.
    void Skip();
    engine::Routine moveOn(float waitSeconds);
};

#pragma once
#include <cstdint>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
}

// The sign the race shows while a rematch asked after an online race waits for the opponent;
// its cancel button withdraws the request.
class WaitingOpponentController final : public engine::Component {
public:
    engine::Handle<engine::Button> cancelButton;

    void cancelClicked();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    uint64_t click_ = 0;
};

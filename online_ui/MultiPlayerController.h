#pragma once

#include "online_ui/SeasonPanel.h"
#include "platform/Object.h"
#include "platform/Scene.h"

// The season panel of the map screen's online room: the same panel as the lobby's, driven by
// itself; the map screen asks it to redraw when it shows a room.
class MultiPlayerController final : public engine::Component {
public:
    SeasonPanel season;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    static inline const MultiPlayerController* hooksOwner_ = nullptr;
};

/*
 * Passes the component's life-cycle calls on to a SeasonPanel and offers the map shell a redraw
 * hook from awake until onDestroy.
 */
#include "online_ui/MultiPlayerController.h"

#include "menus/MapShell.h"
#include "platform/Engine.h"

VANTORIA_REGISTER_COMPONENT(MultiPlayerController);

void MultiPlayerController::readFields(engine::FieldReader& r) { season.readFields(r, "MultiPlayerController"); }

void MultiPlayerController::awake() {
    season.bind();
    hooksOwner_ = this;
    engine::Handle<MultiPlayerController> self(this);
    MapShell::refreshSeasonPanel = [self] {
        if (MultiPlayerController* panel = self.get()) panel->season.SetMultiplayerInformation();
    };
}

void MultiPlayerController::start() { season.writeTierLabels(); }

void MultiPlayerController::onEnable() { season.calculateReset(); }

void MultiPlayerController::update() { season.updateResetTimeLeft(); }

void MultiPlayerController::onDestroy() {
    season.unbind();
    // Another panel may have taken the hook over in its own awake; clearing it here would cut that
    // one off.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MapShell::refreshSeasonPanel = nullptr;
}

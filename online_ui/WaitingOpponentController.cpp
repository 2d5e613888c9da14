/*
 * Ties a cancel button to the race's rematch cancel for the component's life: awake adds the
 * handler and keeps its id, onDestroy removes it by that id, and both skip a missing button.
 */
#include "online_ui/WaitingOpponentController.h"

#include "menus/MenuSound.h"
#include "platform/UI.h"
#include "race/GameControllerOnline.h"

VANTORIA_REGISTER_COMPONENT(WaitingOpponentController);

void WaitingOpponentController::readFields(engine::FieldReader& r) { r.read("cancelButton", cancelButton); }

void WaitingOpponentController::awake() {
    if (engine::Button* b = cancelButton.get()) click_ = b->onClick.add([this] { cancelClicked(); });
}

void WaitingOpponentController::onDestroy() {
    if (engine::Button* b = cancelButton.get()) b->onClick.remove(click_);
}

void WaitingOpponentController::cancelClicked() {
    playMenuSound(AudioType::UI_CLICK);
    GameControllerOnline::rematchCancelButtonClicked();
}

/*
 * Shows the pop-up that tells the player a bike has been lent, with the hours in the message and a
 * rendered snapshot of the bike. The static display finds the pop-up in the scene and starts the
 * show routine, which fills and reveals it at the end of the frame. A scene without the pop-up
 * gets a log line instead, and one without a snapshot maker still gets the message.
 */
#include "economy/FreeCarPopupController.h"

#include "core/Enums.h"
#include "economy/GarageParts.h"
#include "menus/MenuSound.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race_ui/MultiPlayerRenderCamera.h"

VANTORIA_REGISTER_COMPONENT(FreeCarPopupController);

using namespace garage;

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { FreeCarPopupController::resetStatics(); });
    return true;
}();
}  // namespace

void FreeCarPopupController::resetStatics() { _instance.clear(); }

// 5400 seconds are 1.5 hours and give 2; 9000 seconds are 2.5 hours and also give 2, because
// halves go to the even number.
int32_t FreeCarPopupController::hoursOf(int64_t seconds) {
    return static_cast<int32_t>(engine::roundHalfEven(static_cast<double>(seconds) / 3600.0));
}

void FreeCarPopupController::readFields(engine::FieldReader& r) {
    r.read("messageLabel", messageLabel);
    r.read("carTexture", carTexture);
    r.read("container", container);
    r.read("closeButton", closeButton);
}

void FreeCarPopupController::awake() {
    _instance.set(this);
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &FreeCarPopupController::buttonCloseClicked);
}

void FreeCarPopupController::onDestroy() {
    if (engine::Button* b = closeButton.get()) b->onClick.removeAll(this);
    if (_instance.peek() == this) _instance.clear();
}

void FreeCarPopupController::display(const std::string& carModel, int32_t duration) {
    FreeCarPopupController* popup = instance();
    if (!popup) {
        engine::Debug::LogWarning("FreeCarPopupController: no free-bike pop-up in this scene; '" + carModel +
                                  "' is lent without a notice");
        return;
    }
    popup->startRoutine(popup->show(carModel, duration));
}

void FreeCarPopupController::hide() {
    if (FreeCarPopupController* popup = instance()) setShown(popup->container, false);
}

void FreeCarPopupController::buttonCloseClicked() { hide(); }

// The model name is taken by value because the routine outlives the call to display; a reference
// could dangle by the time the wait ends.
engine::Routine FreeCarPopupController::show(std::string carModel, int32_t duration) {
    co_await engine::WaitForEndOfFrame{};
    setShown(container, true);
    setText(messageLabel,
            replaceAll(engine::Localization::translate("freecardescription"), "%1", std::to_string(duration)));
    if (engine::RawImage* image = carTexture.get()) {
        MultiPlayerRenderCamera* maker = MultiPlayerRenderCamera::instance();
        std::shared_ptr<engine::RenderTexture> snapshot = maker ? maker->getCarTexture(carModel) : nullptr;
        if (!maker) engine::Debug::LogWarning("FreeCarPopupController: no bike snapshot maker; the pop-up shows no bike");
        // Name and picture are set together, and both are cleared without a snapshot, so the bike
        // of an earlier notice does not stay on screen.
        image->texture.path = snapshot ? snapshot->name : std::string();
        image->picture = snapshot ? std::make_shared<engine::Picture>(snapshot->readPixels()) : nullptr;
    }
    playMenuSound(AudioType::UI_POPUP);
}

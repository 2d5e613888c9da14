/*
 * Opens and closes the garage's photo view and saves screenshots from it. Opening swaps the garage
 * root and the top bar for the view's container and closing swaps them back, while the static
 * isOpen tells the menu which of the two is current. Taking a picture is a routine that spans
 * frames: it prepares the scene, waits until that has been drawn, reads the screen, writes the
 * file and puts the controls back. isProcessingScreenshot turns away further taps in the meantime.
 */
#include "economy/ShareController.h"

#include "economy/GarageController.h"
#include "economy/GarageParts.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "menus/SharedMenusController.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(ShareController);

using namespace garage;

namespace {
// Registers the reset during static initialisation; the value itself is not used.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ShareController::resetStatics(); });
    return true;
}();

void showGarageRoot(bool shown) {
    if (GarageController* g = GarageController::instance()) setShown(g->containerGO, shown);
}

void showTopBar(bool shown) {
    SharedMenusController* bar = SharedMenusController::instance();
    if (!bar) return;
    if (shown) bar->display();
    else bar->hide();
}
}  // namespace

void ShareController::resetStatics() {
    isOpen = false;
    hooksOwner_ = nullptr;
    _instance.clear();
}

std::string ShareController::pictureName(int64_t localSeconds) {
    using engine::Culture;
    const engine::DateTime t = engine::DateTime::fromSeconds(localSeconds);
    // Every part has a fixed width, so sorting the names as text also sorts them by time. For
    // example, 90061 seconds give 1970-01-02-010101.png.
    return Culture::zeroPadded(t.year, 4) + "-" + Culture::twoDigits(t.month) + "-" + Culture::twoDigits(t.day) + "-" +
           Culture::twoDigits(t.hour) + Culture::twoDigits(t.minute) + Culture::twoDigits(t.second) + ".png";
}

void ShareController::readFields(engine::FieldReader& r) {
    r.read("containerGO", containerGO);
    r.read("hideObjects", hideObjects);
    r.read("androidBadge", androidBadge);
    r.read("iosBadge", iosBadge);
    r.read("text", text);
    r.read("closeButton", closeButton);
    r.read("shareButton", shareButton);
}

void ShareController::awake() {
    _instance.set(this);
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &ShareController::buttonPictureCloseClicked);
    if (engine::Button* b = shareButton.get()) b->onClick.add(this, &ShareController::buttonPictureShareClicked);
    hooksOwner_ = this;
    // The close hook holds a handle, not a bare pointer, so a call after the view is destroyed
    // does nothing.
    engine::Handle<ShareController> self(this);
    MenuScreens::isPhotoOpen = [] { return isOpen; };
    MenuScreens::photoCloseClicked = [self] {
        if (ShareController* s = self.get()) s->buttonPictureCloseClicked();
    };
}

void ShareController::onDestroy() {
    if (engine::Button* b = closeButton.get()) b->onClick.removeAll(this);
    if (engine::Button* b = shareButton.get()) b->onClick.removeAll(this);
    if (_instance.peek() == this) _instance.clear();
    // isOpen and the menu hooks are shared by all views, so only the view that set the hooks last
    // may clear them; an older one leaves here.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    isOpen = false;
    MenuScreens::isPhotoOpen = nullptr;
    MenuScreens::photoCloseClicked = nullptr;
}

void ShareController::buttonPictureClicked() {
    setShown(containerGO, true);
    showGarageRoot(false);
    showTopBar(false);
    isOpen = true;
}

void ShareController::buttonPictureCloseClicked() {
    setShown(containerGO, false);
    showGarageRoot(true);
    showTopBar(true);
    isOpen = false;
}

void ShareController::buttonPictureShareClicked() {
    if (isProcessingScreenshot) return;
    startRoutine(takePicture());
}

void ShareController::showCaption(bool shown) {
    if (engine::InputField* field = text.get()) field->gameObject()->SetActive(shown);
}

engine::Routine ShareController::takePicture() {
    engine::InputField* field = text.get();
    // An empty field or one still showing the translated prompt is no caption, so it is kept out
    // of the picture. A caption typed by the player stays visible and is part of it.
    if (field && (field->text().empty() || field->text() == engine::Localization::translate(kCaptionPrompt)))
        showCaption(false);
    isProcessingScreenshot = true;
    setShown(androidBadge, true);
    setShown(iosBadge, true);
    for (const auto& o : hideObjects) setShown(o, false);

    // The frame with the badges is drawn after this frame's end; it is on screen the frame after.
    co_await engine::WaitForEndOfFrame{};
    co_await engine::NextFrame{};

    // Has to come before the controls are restored below, or they could end up in the picture.
    const engine::Picture shot = engine::Screen::readPixels();
    const std::string path =
        engine::Application::persistentDataPath() + "/" + pictureName(engine::Clock::localNow());
    const std::optional<std::string> png = shot.encodePNG(engine::PictureChannels::RGB);
    // A failed encoding and a failed write share the branch below.
    if (png && engine::writeFileAtomic(path, *png)) {
        lastPicturePath = path;
    } else {
        // Cleared so that the path of an earlier picture is not taken for this one.
        lastPicturePath.clear();
        engine::Debug::LogError("ShareController: the picture could not be saved to " + path);
        PopupController::display(engine::Localization::translate("warning"),
                                 engine::Localization::translate("photonotsaved"));
        PopupController::addButton(engine::Localization::translate("ok"), nullptr, PopupButtonColor::YELLOW);
    }

    // Reached after success and failure alike, so a picture that could not be saved still gives
    // the controls back.
    setShown(androidBadge, false);
    setShown(iosBadge, false);
    isProcessingScreenshot = false;
    // Each object is switched on whatever its state was before, so the list suits only controls
    // that are normally visible. The caption field likewise returns even if it was hidden for
    // being empty.
    for (const auto& o : hideObjects) setShown(o, true);
    showCaption(true);
}

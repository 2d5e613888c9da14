/*
 * Fills the billboard from the first synced app and opens that app's link on a tap. updateTexture
 * runs at start and again on two SyncedData events, which are heard only while the component is
 * enabled. The picture arrives through a callback and is kept in statics beside the hash of its
 * address, so a later billboard with the same image shows it without loading.
 */
#include "menus/BillboardController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/Utilities.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/ShownText.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(BillboardController);

namespace {
// Initialising this constant registers the hook before any billboard exists; the reset then drops
// the static picture, which would otherwise outlive the engine's run.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { BillboardController::resetStatics(); });
    return true;
}();

const std::vector<ExitApp>* exitApps() {
    const ApplicationData* app = ApplicationData::instance();
    return app ? &app->syncedData.exitApps : nullptr;
}
}  // namespace

void BillboardController::resetStatics() {
    texture.reset();
    textureHash.clear();
}

void BillboardController::readFields(engine::FieldReader& r) {
    r.read("billboard", billboard);
    r.read("tapArea", tapArea);
    r.read("screen", screen);
    r.read("textMesh", textMesh);
}

void BillboardController::awake() {
    if (engine::Button* b = tapArea.get()) b->onClick.add(this, &BillboardController::tapped);
}

void BillboardController::onDestroy() {
    if (engine::Button* b = tapArea.get()) b->onClick.removeAll(this);
}

void BillboardController::start() { updateTexture(); }

void BillboardController::onEnable() {
    SyncedData::exitAppsChanged.add(this, &BillboardController::updateTexture);
    SyncedData::settingsReady.add(this, &BillboardController::updateTexture);
}

void BillboardController::onDisable() {
    SyncedData::exitAppsChanged.removeAll(this);
    SyncedData::settingsReady.removeAll(this);
}

void BillboardController::showPicture(const std::shared_ptr<const engine::Picture>& picture) {
    if (engine::RawImage* face = screen.get()) face->picture = picture;
    if (engine::GameObject* b = billboard.get()) b->SetActive(true);
    if (engine::Button* b = tapArea.get()) b->setEnabled(true);
}

void BillboardController::updateTexture() {
    const std::vector<ExitApp>* apps = exitApps();
    if (!apps || apps->empty()) {
        if (engine::GameObject* b = billboard.get()) b->SetActive(false);
        if (engine::Button* b = tapArea.get()) b->setEnabled(false);
        return;
    }
    const ExitApp& first = apps->front();
    // An entry without image or name changes nothing, so whatever the billboard showed before
    // stays.
    if (first.image.empty() || first.name.empty()) return;
    const std::string hash = Utilities::md5(first.image);
    // The hash is stored only together with a loaded picture, so after a failed load the next
    // update tries again.
    if (textureHash != hash) {
        // The load may finish after the billboard is gone; the handle then gives null and the
        // callback stops.
        engine::Handle<BillboardController> self(this);
        Utilities::loadImageWithCache(first.image, this, [self, hash](std::shared_ptr<const engine::Picture> picture) {
            BillboardController* board = self.get();
            if (!board || !picture) return;
            board->showPicture(picture);
            texture = picture;
            textureHash = hash;
        });
    } else if (texture) {
        showPicture(texture);
    }
    if (engine::TextMesh* label = textMesh.get()) label->text = plainName(first.name, kNameCharacters);
}

void BillboardController::tapped() {
    if (MenuController::menuState != MenuState::CARSELECT || MenuScreens::call(MenuScreens::isStoreOpen, "store"))
        return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    // Read to a thousandth of a degree, so a camera set to exactly an edge is on it.
    const float turn = std::round(camera->transform().eulerAngles().y * 1000.0f) / 1000.0f;
    // Both edges are excluded: 107.0003 rounds to 107 and is refused, while 107.001 passes.
    if (turn <= kFacingFrom || turn >= kFacingTo) return;
    // The list is read anew at the tap, so the link is that of the entry which is first now.
    const std::vector<ExitApp>* apps = exitApps();
    if (!apps || apps->empty()) return;
    engine::Application::openURL(apps->front().url);
}

/*
 * Shows the quit question and fills its row of app slots from the synced list. The row is refilled
 * when the screen is displayed and, while the component is enabled, when the synced data announces
 * a change. Filling a slot starts a picture load that finishes later, so the callbacks hold a
 * handle to the screen and check it before they touch anything. Taps look the app up again in the
 * current list.
 */
#include "menus/ExitController.h"

#include <memory>

#include "core/ApplicationData.h"
#include "core/Utilities.h"
#include "menus/MenuScreens.h"
#include "menus/ShownText.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(ExitController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ExitController::resetStatics(); });
    return true;
}();

// Returns a reference, so the empty fallback is static and outlives the call; callers can loop
// over it without a null check when there is no ApplicationData.
const std::vector<ExitApp>& exitApps() {
    static const std::vector<ExitApp> none;
    const ApplicationData* app = ApplicationData::instance();
    return app ? app->syncedData.exitApps : none;
}

void setShown(const engine::Handle<engine::GameObject>& g, bool shown) {
    if (engine::GameObject* o = g.get()) o->SetActive(shown);
}
}  // namespace

void ExitController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void ExitController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("exitAppsContainer", exitAppsContainer);
    r.read("exitAppsUI", exitAppsUI);
    r.read("exitButton", exitButton);
    r.read("cancelButton", cancelButton);
}

void ExitController::awake() {
    _instance.set(this);
    if (engine::Button* b = exitButton.get()) b->onClick.add(this, &ExitController::buttonExitClicked);
    if (engine::Button* b = cancelButton.get()) b->onClick.add(this, &ExitController::buttonCancelClicked);
    hooksOwner_ = this;
    // The hide hook is bound to this instance through a handle, so calling it after the screen is
    // destroyed does nothing; display and isOpen look up the current instance instead.
    engine::Handle<ExitController> self(this);
    MenuScreens::exitScreen.display = [] { display(); };
    MenuScreens::exitScreen.isOpen = [] { return isOpen(); };
    MenuScreens::exitScreen.hide = [self] {
        if (ExitController* exit = self.get()) exit->hide();
    };
}

void ExitController::onDestroy() {
    if (engine::Button* b = exitButton.get()) b->onClick.removeAll(this);
    if (engine::Button* b = cancelButton.get()) b->onClick.removeAll(this);
    // Slot handlers were added as lambdas and not under this object, so they are removed by their
    // stored id; an id of 0 means the slot was never given one.
    for (ExitAppUI& slot : exitAppsUI)
        if (engine::Button* b = slot.button.get(); b && slot.clickHandler) b->onClick.remove(slot.clickHandler);
    if (_instance.peek() == this) _instance.clear();
    // A newer screen may have published its own hooks since; only the last publisher clears them.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::exitScreen = {};
}

// Announcements made while the component is disabled are not heard; display makes up for that by
// filling the slots again before it shows the screen.
void ExitController::onEnable() {
    SyncedData::exitAppsChanged.add(this, &ExitController::updateApps);
    SyncedData::settingsReady.add(this, &ExitController::updateApps);
}

void ExitController::onDisable() {
    SyncedData::exitAppsChanged.removeAll(this);
    SyncedData::settingsReady.removeAll(this);
}

bool ExitController::isOpen() {
    ExitController* exit = instance();
    return exit && exit->container && exit->container->activeSelf();
}

void ExitController::display() {
    ExitController* exit = instance();
    if (!exit) {
        engine::Debug::LogWarning("ExitController: no exit screen in this scene");
        return;
    }
    exit->updateApps();
    setShown(exit->container, true);
}

void ExitController::hide() { setShown(container, false); }

void ExitController::buttonExitClicked() { engine::Application::quit(); }

void ExitController::buttonCancelClicked() { hide(); }

// The index was fixed when the slot was filled, but the list may have become shorter since, so it
// is checked again; an index past the end opens nothing.
void ExitController::openApp(size_t index) const {
    const std::vector<ExitApp>& apps = exitApps();
    if (index < apps.size()) engine::Application::openURL(apps[index].url);
}

// Slot i stands for app i. With 4 slots and 2 apps, slots 0 and 1 are filled and 2 and 3 hidden;
// apps beyond the last slot are not shown.
void ExitController::updateApps() {
    const std::vector<ExitApp>& apps = exitApps();
    engine::Handle<ExitController> self(this);
    for (size_t i = 0; i < exitAppsUI.size(); ++i) {
        ExitAppUI& slot = exitAppsUI[i];
        if (i >= apps.size()) {
            setShown(slot.container, false);
            continue;
        }
        if (engine::Text* label = slot.name.get()) label->text = plainName(apps[i].name);
        // A load begun by an earlier fill must not put its picture over this one.
        const uint32_t fill = ++slot.fill;
        Utilities::loadImageWithCache(apps[i].icon, this, [self, i, fill](std::shared_ptr<const engine::Picture> picture) {
            ExitController* exit = self.get();
            // If the slot was filled twice, its number went from 1 to 2, and the late answer of
            // load 1 stops here. The bounds check comes first because it guards the slot access.
            if (!exit || i >= exit->exitAppsUI.size() || exit->exitAppsUI[i].fill != fill) return;
            ExitAppUI& shown = exit->exitAppsUI[i];
            engine::RawImage* icon = shown.icon.get();
            if (icon && picture) icon->picture = picture;
            // The slot becomes visible only when its picture arrives, and a failed load hides it,
            // so no slot is revealed with an empty icon.
            setShown(shown.container, icon && picture);
        });
        if (engine::Button* b = slot.button.get()) {
            // The previous fill's handler goes first; otherwise each refill would add one more and
            // a single tap would open the link several times.
            if (slot.clickHandler) b->onClick.remove(slot.clickHandler);
            slot.clickHandler = b->onClick.add([self, i] {
                if (ExitController* exit = self.get()) exit->openApp(i);
            });
        }
    }
    setShown(exitAppsContainer, !apps.empty());
}

/*
 * Passes requests from the map-side screens on to the parts of the menu that carry them out. Calls
 * about the current screen, the popup, the top bar and greying go straight to the controller or
 * helper concerned, while store, coach, custom race and daily race calls go through hooks in
 * MenuScreens. Its own state is one settable hook and the set of names already logged, both
 * emptied by reset().
 */
#include "menus/MapShell.h"

#include <set>

#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "menus/SharedMenusController.h"
#include "menus/UIDesaturate.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"

namespace {
// A function-local static is built on first use, so it is ready even when called during static
// initialisation.
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}

// The constant exists for its initialiser, which registers the reset while the program's statics
// are being set up.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MapShell::reset(); });
    return true;
}();

std::string term(const std::string& key) { return engine::Localization::translate(key); }
}  // namespace

// insert().second is true only for a new name, so two calls with the same name log one line.
void MapShell::missing(const char* name) {
    if (reported().insert(name).second) engine::Debug::Log(std::string("MapShell: no ") + name + " in this scene");
}

// Changes the state and nothing on screen. To change screens, call hideActiveScreen(), then this,
// then displayActiveScreen(), since both of those read the state.
void MapShell::setMenuState(MenuState state) { MenuController::menuState = state; }

void MapShell::displayActiveScreen() {
    if (MenuController* menu = MenuController::instance()) menu->displayActiveScreen();
}

void MapShell::hideActiveScreen() {
    if (MenuController* menu = MenuController::instance()) menu->hideActiveScreen();
}

void MapShell::hideMainPanel() {
    if (MenuController* menu = MenuController::instance())
        if (engine::GameObject* panel = menu->containerGO.get()) panel->SetActive(false);
}

// Only the title is translated here; the message must arrive ready to show.
void MapShell::notice(const std::string& titleTerm, const std::string& message) {
    PopupController::display(term(titleTerm), message);
    PopupController::addButton(term("ok"), nullptr, PopupButtonColor::YELLOW);
}

void MapShell::askForCoins(const std::string& messageTerm) {
    PopupController::display(term("warning"), term(messageTerm));
    PopupController::addButton(term("no"), nullptr, PopupButtonColor::GRAY);
    PopupController::addButton(
        term("yes"), [] { displayCoinStore(); }, PopupButtonColor::YELLOW);
}

void MapShell::displayCoinStore() { MenuScreens::call(MenuScreens::displayStore, "store", StoreTypes::Coin); }

void MapShell::displayVipStore() { MenuScreens::call(MenuScreens::displayStore, "store", StoreTypes::Vip); }

void MapShell::hideStore() { MenuScreens::call(MenuScreens::hideStore, "store", true); }

void MapShell::hideTopBar() {
    if (SharedMenusController* bar = SharedMenusController::instance()) bar->hide();
}

void MapShell::displayMapsRoot() {
    if (SharedMenusController* bar = SharedMenusController::instance()) bar->DisplayMaps();
}

void MapShell::hideMapsRoot() {
    if (SharedMenusController* bar = SharedMenusController::instance()) bar->HideMaps();
}

void MapShell::displayCoach(int32_t trainingType, engine::GameObject* target, float radius, bool right,
                            float arrowAnimateConstant) {
    MenuScreens::call(MenuScreens::displayCoach, "coach", trainingType, target, radius, right, arrowAnimateConstant);
}

void MapShell::displayCustomRace() { MenuScreens::call(MenuScreens::customRace.display, "custom race"); }

bool MapShell::canClaimDailyRace() { return MenuScreens::call(MenuScreens::canClaimDailyBonus, "daily-race streak"); }

// objectToo decides about the object itself; the named children change either way.
void MapShell::setGrey(engine::GameObject* obj, const std::vector<std::string>& children, bool grey, bool objectToo) {
    if (grey) {
        if (objectToo) UIDesaturate::Desaturate(obj);
        UIDesaturate::DesaturateChilds(obj, children);
    } else {
        if (objectToo) UIDesaturate::Saturate(obj);
        UIDesaturate::SaturateChilds(obj, children);
    }
}

// Forgetting the names lets a missing entry be logged once more.
void MapShell::reset() {
    refreshSeasonPanel = nullptr;
    reported().clear();
}

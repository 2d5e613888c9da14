#include "menus/MenuPanelHooks.h"

#include <set>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
std::set<std::string>& loggedOnce() {
    static std::set<std::string> names;
    return names;
}

void unset(const char* hook) {
    if (loggedOnce().insert(hook).second)
        engine::Debug::Log(std::string("MenuPanelHooks: '") + hook + "' is not set; the neutral answer is used");
}

const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MenuPanelHooks::reset(); });
    return true;
}();
}  // namespace

bool MenuPanelHooks::mainScreenCurrent() {
    if (isMainScreenCurrent) return isMainScreenCurrent();
    unset("isMainScreenCurrent");
    return false;
}

bool MenuPanelHooks::garageCurrent() {
    if (isGarageCurrent) return isGarageCurrent();
    unset("isGarageCurrent");
    return false;
}

bool MenuPanelHooks::storeOpen() {
    if (isStoreOpen) return isStoreOpen();
    unset("isStoreOpen");
    return false;
}

void MenuPanelHooks::showCoach(const std::string& occasion, engine::Image* target, float radius, bool right,
                               float arrowAnimateConstant) {
    if (displayCoach) displayCoach(occasion, target, radius, right, arrowAnimateConstant);
    else unset("displayCoach");
}

void MenuPanelHooks::reset() {
    isMainScreenCurrent = nullptr;
    isGarageCurrent = nullptr;
    isStoreOpen = nullptr;
    displayCoach = nullptr;
    loggedOnce().clear();
}

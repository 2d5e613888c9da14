/*
 * Answers whether the main screen or the garage is current by asking the function the shell has
 * set, or false while none is set. An unset hook is logged on its first use only. A static
 * initializer registers reset to run before an engine reset, which drops the hooks and the log
 * record.
 */
#include "menus/MenuPanelHooks.h"

#include <set>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
std::set<std::string>& loggedOnce() {
    static std::set<std::string> names;
    return names;
}

void unset(const char* hook) {
    // insert reports true only for a new name, so repeated questions stay silent.
    if (loggedOnce().insert(hook).second)
        engine::Debug::Log(std::string("MenuPanelHooks: '") + hook + "' is not set; it answers false");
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

void MenuPanelHooks::reset() {
    isMainScreenCurrent = nullptr;
    isGarageCurrent = nullptr;
    loggedOnce().clear();
}

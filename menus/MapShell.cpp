#include "menus/MapShell.h"

#include <set>

#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"

namespace {
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}

const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MapShell::reset(); });
    return true;
}();
}  // namespace

void MapShell::missing(const char* name) {
    if (reported().insert(name).second)
        engine::Debug::LogWarning(std::string("MapShell: nothing answers ") + name + " yet; the call does nothing");
}

void MapShell::notice(const std::string& titleTerm, const std::string& message) {
    call(popupDisplay, "popupDisplay", engine::Localization::translate(titleTerm), message);
    call(popupAddButton, "popupAddButton", engine::Localization::translate("ok"), std::function<void()>(), true);
}

void MapShell::reset() {
    popupDisplay = nullptr;
    popupAddButton = nullptr;
    hideTopBar = nullptr;
    displayMapsRoot = nullptr;
    hideMapsRoot = nullptr;
    setMenuState = nullptr;
    displayActiveScreen = nullptr;
    hideActiveScreen = nullptr;
    hideMainPanel = nullptr;
    displayStore = nullptr;
    hideStore = nullptr;
    displayCoach = nullptr;
    displayCustomRace = nullptr;
    canClaimDailyRace = nullptr;
    refreshSeasonPanel = nullptr;
    setGrey = nullptr;
    setChildrenGrey = nullptr;
    reported().clear();
}

/*
 * Runs the mode part of the map screen: which mode toggles are open, which panel belongs to the
 * chosen one and which game type is current. A switched-on toggle leads to buttonModeClicked,
 * which hides the panels and has showModeInfo open the one matching the toggle object's name, so
 * those names act as keys. Two values are kept in step: the selected type in DataController, and
 * ApplicationData::currentGameType, which showModeInfo copies from it and buttonModeClicked may
 * then overwrite.
 */
#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/MapController.h"
#include "menus/MapShell.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "online/MultiplayerConnection.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"

using ScreenParts::show;

namespace {
// Replaces the first occurrence only; a translation lacking the placeholder comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Switches a toggle on, so that its handler runs; one already on is left alone.
bool switchOn(engine::Toggle* toggle) {
    if (!toggle || toggle->isOn()) return false;
    toggle->setIsOn(true);
    return true;
}
}  // namespace

// The Racing toggle is absent because it has no unlock level here. A player exactly at the needed
// level gets the mode: level 5 opens a mode that needs 5, while 4.9 does not.
void MapController::setModeLocks() {
    const float level = DataController::instance()->level();
    auto lockBy = [&](const engine::Handle<engine::Toggle>& toggle, int32_t needed) {
        SetGameModeState(toggle.get(), level >= static_cast<float>(needed), needed);
    };
    lockBy(missionsToggle, unlock.freeModeUnlockLevel);
    lockBy(policeToggle, unlock.policeModeUnlockLevel);
    lockBy(customizableToggle, unlock.customModeUnlockLevel);
    lockBy(onlineToggle, unlock.onlineModeUnlockLevel);
    lockBy(dailyToggle, unlock.dailyRaceModeUnlockLevel);
}

void MapController::SetGameModeState(engine::Toggle* toggle, bool state, int32_t lockLevel) {
    if (!toggle) return;
    toggle->interactable = state;
    engine::GameObject* g = toggle->gameObject();
    show(ScreenParts::child(g, "arrow"), state);
    show(ScreenParts::child(g, "Lock"), !state);
    if (!state) ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "Lock/Text"), std::to_string(lockLevel));
}

void MapController::buttonModeClicked(engine::Toggle* toggle) {
    // Switching a toggle off must not open its panel, so only the one that is now on goes further.
    if (!toggle || !toggle->isOn()) return;
    playMenuSound(AudioType::UI_CLICK);
    if (MultiplayerConnection::isSearching) buttonCancelSearchClicked();
    const std::string mode = toggle->gameObject()->name;
    // Hiding comes first because showModeInfo only opens panels and closes none.
    hideAllModeInfo();
    showModeInfo(mode);
    // Daily has no game type of its own, so the current type stays as showModeInfo left it. For a
    // locked Customizable, showModeInfo stores no selection, and this assignment is what makes
    // Customizable current; vipLevelChanged tests for that.
    if (mode != "Daily") {
        const std::optional<GameType> type = gameTypeFromName(mode);
        if (!type) {
            engine::Debug::LogWarning("MapController: the mode toggle '" + mode + "' names no game type");
            return;
        }
        ApplicationData::currentGameType = *type;
    }
    DataController* data = DataController::instance();
    if (mode == "Police" && data->shouldDisplayTrainerForPoliceMode()) data->setShouldDisplayRaceForPoliceMode(true);
    // One hint per click, the first-race one winning. A police flag raised above then stays set
    // for a later mode click; once its hint is shown, both police flags are cleared so that it
    // does not repeat.
    if (data->shouldDisplayFirstRaceFromMap()) {
        coach(MapShell::kCoachFirstRaceFromMap, mapRaceButton.get(), 100, true);
    } else if (data->shouldDisplayRaceForPoliceMode()) {
        data->setShouldDisplayRaceForPoliceMode(false);
        data->setShouldDisplayTrainerForPoliceMode(false);
        coach(MapShell::kCoachFirstRaceFromMap, mapPlayButton.get(), 100, true);
    }
}

// A mode name opens that mode's panel. An empty name works the other way round: it switches on the
// toggle of the stored game type.
void MapController::showModeInfo(const std::string& mode) {
    DataController* data = DataController::instance();
    if (!mode.empty()) {
        const bool customLocked = data->customizableModeLocked();
        if (mode == "Racing") {
            show(racesContainer, true);
            data->setSelectedGameType(GameType::Racing);
        } else if (mode == "Missions" || mode == "Police" || (mode == "Customizable" && !customLocked)) {
            show(weathersContainer, true);
            // The optional is dereferenced unchecked, so gameTypeFromName must know all three
            // names that reach this branch.
            data->setSelectedGameType(*gameTypeFromName(mode));
            const std::string lower = MapRules::lowerName(mode);
            ScreenParts::setText(weatherTitle, engine::Localization::translate("mode" + lower + "title"));
            ScreenParts::setText(weatherComment, engine::Localization::translate("mode" + lower + "comment"));
            getLevelSelections(data->selectedLevel());
            updateWeathers();
        } else if (mode == "Customizable") {
            show(customizableContainer, true);
        } else if (mode == "Multiplayer") {
            show(onlineContainer, true);
            data->setSelectedGameType(GameType::Multiplayer);
            buttonMultiplayerClicked();
        } else if (mode == "Daily") {
            show(dailyContainer, true);
        }
    } else {
        switch (data->selectedGameType()) {
            case GameType::Missions:
                switchOn(missionsToggle.get());
                break;
            case GameType::Police:
                switchOn(policeToggle.get());
                break;
            case GameType::Customizable:
                switchOn(customizableToggle.get());
                break;
            case GameType::Multiplayer:
                switchOn(onlineToggle.get());
                // Called directly because switchOn does nothing when the toggle is already on.
                buttonMultiplayerClicked();
                break;
            default:
                switchOn(racesToggle.get());
                break;
        }
    }
    // Daily and a locked Customizable store no selection, so this puts back the type chosen before
    // them.
    ApplicationData::currentGameType = data->selectedGameType();
}

void MapController::hideAllModeInfo() {
    if (MultiplayerConnection::isSearching) cancelFindOpponent();
    for (const auto* panel : {&racesContainer, &weathersContainer, &customizableContainer, &onlineContainer,
                              &dailyContainer, &raceInfoContainer, &roomInfoContainer})
        show(*panel, false);
}

// The lock is a child of its toggle, so the parent's name tells the mode. An unrecognised name
// leaves the level at 0.
void MapController::buttonModeLockClicked(engine::GameObject* lock) {
    engine::GameObject* toggle = lock ? lock->parent() : nullptr;
    const std::string mode = toggle ? toggle->name : std::string();
    int32_t level = 0;
    if (mode == "Daily")
        level = unlock.dailyRaceModeUnlockLevel;
    else if (mode == "Police")
        level = unlock.policeModeUnlockLevel;
    else if (mode == "Customizable")
        level = unlock.customModeUnlockLevel;
    else if (mode == "Multiplayer")
        level = unlock.onlineModeUnlockLevel;
    else if (mode == "Missions")
        level = unlock.freeModeUnlockLevel;
    MapShell::notice("warning",
                     replaced(engine::Localization::translate("reachtounlockmode"), "{0}", std::to_string(level)));
}

void MapController::scrollToModes(bool) {
    // Zero is a real scroll target, the left end with the mode toggles; -1 would mean no scroll.
    mapScrollPos = 0;
    engine::Toggle* taken = nullptr;
    if (ApplicationData::currentGameType == GameType::Racing)
        taken = racesToggle.get();
    else if (ApplicationData::currentGameType == GameType::Multiplayer)
        taken = onlineToggle.get();
    if (taken) {
        // Setting a toggle that is already on changes nothing, so its handler is called by hand to
        // reopen the panel.
        if (taken->isOn())
            buttonModeClicked(taken);
        else
            taken->setIsOn(true);
    }
    if (engine::Toggle* daily = dailyToggle.get(); daily && daily->isOn()) daily->setIsOn(false);
}

void MapController::updateVipLockLabel() {
    // The 5 is a literal, so the label does not follow a change in what customizableModeLocked
    // requires.
    ScreenParts::setText(customizableVipLock, replaced(engine::Localization::translate("requirevip"), "{0}", "5"));
}

void MapController::vipLevelChanged() {
    if (ApplicationData::currentGameType == GameType::Customizable) {
        // Reopening the panel lets showModeInfo choose again between the locked panel and the
        // times of day.
        hideAllModeInfo();
        showModeInfo("Customizable");
    }
    refreshMapRaces();
}

void MapController::goToVIPPanel() { MapShell::displayVipStore(); }

void MapController::tryCustomizableMode() { MapShell::displayCustomRace(); }

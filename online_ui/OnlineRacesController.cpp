/*
 * Drives the lobby in which the player picks a room, searches for an opponent and is sent into the
 * race. Opening it, or tapping a card, copies that map's room into MC::SelectedRoomType, which
 * supplies the bet. The find button checks the coins, then starts a search or cancels the running
 * one. The client's events answer it: a match closes the lobby and loads the race scene after a
 * delay, and a failure restores the button and opens a popup. Other menu code reaches the lobby
 * through the MenuScreens hooks, set in awake and cleared in onDestroy.
 */
#include "online_ui/OnlineRacesController.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "menus/ScreenParts.h"
#include "core/ShownText.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"

VANTORIA_REGISTER_COMPONENT(OnlineRacesController);

namespace {
// Kept for the side effect of its initialiser, which has resetStatics called before an engine
// reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { OnlineRacesController::resetStatics(); });
    return true;
}();

using MC = MultiplayerConnection;

// SetMenuButtonState shows this group on an open card and kLockedChildren on a locked one, so a
// path belongs in one list or the other.
const std::vector<std::string> kOpenChildren{"bottomBar/labelDistance", "bottomBar/distance", "bottomBar/labelPrize",
                                             "bottomBar/prize"};
const std::vector<std::string> kLockedChildren{"bottomBar/lock", "bottomBar/lockTitle"};
const std::vector<std::string> kGreyChildren{"titleBack", "bottomBar"};

std::string term(const std::string& key) { return engine::Localization::translate(key); }

// The lobby's cards in order: Village, Desert, Winter, City.
std::optional<size_t> buttonIndexOf(LevelType map) {
    // This is the order of mapButtons. It is separate from the enum's numeric value, which roomOf
    // uses to index the room list.
    switch (map) {
        case LevelType::Village: return 0;
        case LevelType::Desert: return 1;
        case LevelType::Winter: return 2;
        case LevelType::City: return 3;
        default: return std::nullopt;
    }
}

engine::Color colourOf(const Color32& c) {
    // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. Dividing by a float avoids integer division,
    // which would give 0 for everything below 255.
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
            static_cast<float>(c.a) / 255.0f};
}

// showSearchButton calls this with false while a search runs, which blocks the shell's garage and
// back buttons until it ends.
void setShellButtonsInteractable(bool interactable) {
    MenuController* menu = MenuController::instance();
    if (!menu) return;
    for (const auto* g : {&menu->garageButtonGO, &menu->backButtonGO})
        if (engine::GameObject* obj = g->get())
            if (auto* b = obj->GetComponent<engine::Button>()) b->interactable = interactable;
}
}  // namespace

void OnlineRacesController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

// Open means that the container is shown, not merely that the component exists. The client's event
// handlers use this to tell the lobby's searches from those of others.
bool OnlineRacesController::isOpen() {
    OnlineRacesController* self = _instance.get();
    return self && ScreenParts::shown(self->container);
}

void OnlineRacesController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("mapButtons", mapButtons);
    r.read("searchingGO", searchingGO);
    r.read("buttonSearchOpponentGO", buttonSearchOpponentGO);
    r.read("findButton", findButton);
    r.read("backButton", backButton);
    r.read("buttonSearch", buttonSearch);
    r.read("firstRoomBG", firstRoomBG);
    r.read("buttonRed", buttonRed);
    r.read("buttonGray", buttonGray);
    season.readFields(r, "OnlineRacesController");
}

void OnlineRacesController::awake() {
    _instance.set(this);
    setUpRooms();
    hooksOwner_ = this;
    // The three callbacks are matched by position: open, close, back. They ask for the instance on
    // each call, so they do nothing once the lobby is gone.
    MenuScreens::onlineLobby = {[] {
                                    if (OnlineRacesController* lobby = instance()) lobby->display();
                                },
                                [] {
                                    if (OnlineRacesController* lobby = instance()) lobby->hide();
                                },
                                [] {
                                    if (OnlineRacesController* lobby = instance()) lobby->OnButtonBackClicked();
                                }};
    // With no lobby in the scene the client's search is still cancelled; just the screen work is
    // left out.
    MenuScreens::cancelFindOpponent = [] {
        if (OnlineRacesController* lobby = instance()) lobby->cancelFindOpponent();
        else MC::CancelFindRandomOpponent();
    };
    for (const auto& handle : mapButtons) {
        engine::Toggle* toggle = handle.get();
        if (!toggle) continue;
        // Switching cards also notifies the one that goes off, so only the change to on selects a
        // room. The map's name is carried by the toggle's parent object.
        auto id = toggle->onValueChanged.add([this, handle](bool isOn) {
            engine::Toggle* t = handle.get();
            if (isOn && t) OnRoomButtonClicked(t->gameObject()->parent());
        });
        // Each undo step keeps the listener id and looks its handle up again, so a toggle
        // destroyed before the lobby is passed over.
        unbind_.push_back([handle, id] {
            if (engine::Toggle* t = handle.get()) t->onValueChanged.remove(id);
        });
    }
    auto bindButton = [this](const engine::Handle<engine::Button>& handle, void (OnlineRacesController::*action)()) {
        engine::Button* b = handle.get();
        if (!b) return;
        auto id = b->onClick.add([this, action] { (this->*action)(); });
        unbind_.push_back([handle, id] {
            if (engine::Button* btn = handle.get()) btn->onClick.remove(id);
        });
    };
    bindButton(findButton, &OnlineRacesController::buttonFindClicked);
    bindButton(backButton, &OnlineRacesController::OnButtonBackClicked);
    season.bind();
}

void OnlineRacesController::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    season.unbind();
    // Covers a destruction that was not preceded by a disable; if one did come first, the
    // subscribed_ flag makes this call do nothing.
    onDisable();
    // The listeners above are this object's own and are removed in any case. The hooks may by now
    // belong to another lobby and are left to it.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::onlineLobby = {};
    MenuScreens::cancelFindOpponent = nullptr;
}

void OnlineRacesController::start() {
    _instance.set(this);
    setUpRooms();
}

// Done at wake-up as well as at start: the menu can open the lobby in the frame the scene loads
// (back from an online race), before any start has run, and the rooms must show their real locks.
void OnlineRacesController::setUpRooms() {
    // awake and start both come here. Without the flag, start would put the selection back to
    // Village after the player had already chosen another room.
    if (started_) return;
    started_ = true;
    lastSelectedMap = LevelType::Village;
    // Players whose first launch was on that version or an earlier one get all rooms: the gate in
    // display tests level >= 0, which any level from 0 up meets.
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= MapRules::UnlockLevels::kLastUngatedVersion)
        dessertUnlockLevel = winterUnlockLevel = cityUnlockLevel = 0;
}

void OnlineRacesController::onEnable() {
    // A second subscription would run each handler twice, and one match would then start the race
    // twice.
    if (subscribed_) return;
    subscribed_ = true;
    MC::GameReady.add(this, &OnlineRacesController::onMultiPlayerGameReady);
    MC::GameNotFound.add(this, &OnlineRacesController::onMultiPlayerGameNotFound);
    MC::MultiPlayerSettingsReceived.add(this, &OnlineRacesController::onMultiPlayerSettingsReceived);
}

void OnlineRacesController::onDisable() {
    if (!subscribed_) return;
    subscribed_ = false;
    MC::GameReady.remove(this, &OnlineRacesController::onMultiPlayerGameReady);
    MC::GameNotFound.remove(this, &OnlineRacesController::onMultiPlayerGameNotFound);
    MC::MultiPlayerSettingsReceived.remove(this, &OnlineRacesController::onMultiPlayerSettingsReceived);
}

void OnlineRacesController::update() {
    if (isOpen()) season.updateResetTimeLeft();
}

// The list is indexed by the enum's numeric value, so the order of the synced rooms must follow
// LevelType. The result points into that list and holds until the list changes, which is why
// callers copy the room into SelectedRoomType.
const MultiPlayerGameType* OnlineRacesController::roomOf(LevelType map) {
    ApplicationData* app = ApplicationData::instance();
    // A negative value would turn into a huge index here and fail the same range test.
    const auto index = static_cast<size_t>(map);
    if (!app || index >= app->syncedData.gameTypes.size()) {
        engine::Debug::LogWarning("OnlineRacesController: the room list (" +
                                  std::to_string(app ? app->syncedData.gameTypes.size() : 0) + " rooms) has no room for " +
                                  std::string(enumName(map)));
        return nullptr;
    }
    return &app->syncedData.gameTypes[index];
}

void OnlineRacesController::fillRoom(engine::GameObject* button, const MultiPlayerGameType& room) {
    if (engine::Text* title = ScreenParts::childWidget<engine::Text>(button, "titleBack/title")) {
        title->text = plainName(room.Name);
        title->color = colourOf(room.Color);
    }
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, "titleBack/userCount"),
                         std::to_string(room.Online));
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, "bottomBar/distance"),
                         engine::Culture::fixed(room.TargetDistance, 1) + " KM");
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, "bottomBar/prize"),
                         "<color=#f2c50f>" + std::to_string(room.Bet) + "©</color>");
}

void OnlineRacesController::display() {
    MapShell::setMenuState(MenuState::ONLINE_RACES_MENU);
    ScreenParts::show(container, true);
    ScreenParts::show(searchingGO, false);
    // The search goes to the room whose card is lit, so what the player sees is what is bet on.
    if (const MultiPlayerGameType* room = roomOf(lastSelectedMap)) MC::SelectedRoomType = *room;
    for (const auto& handle : mapButtons) {
        engine::Toggle* toggle = handle.get();
        engine::GameObject* parent = toggle ? toggle->gameObject()->parent() : nullptr;
        // The parent's name identifies the map, while fillRoom gets the toggle's own object, which
        // holds the labels.
        const std::optional<LevelType> map = parent ? MapRules::memberNamed<LevelType>(parent->name) : std::nullopt;
        if (!map) {
            if (parent)
                engine::Debug::LogWarning("OnlineRacesController: the room card '" + parent->name +
                                          "' names no map; it is left as it is");
            continue;
        }
        if (const MultiPlayerGameType* room = roomOf(*map)) fillRoom(toggle->gameObject(), *room);
    }

    season.calculateReset();
    season.SetMultiplayerInformation();
    season.writeTierLabels();

    // First all cards go off, then the selected one on, both without notification. A notified
    // change would run OnRoomButtonClicked, with its click sound and perhaps a hint, each time the
    // lobby opens.
    for (const auto& handle : mapButtons)
        if (engine::Toggle* t = handle.get()) t->setIsOnWithoutNotify(false);
    if (const std::optional<size_t> lit = buttonIndexOf(lastSelectedMap); lit && *lit < mapButtons.size())
        if (engine::Toggle* t = mapButtons[*lit].get()) t->setIsOnWithoutNotify(true);

    DataController& data = *DataController::instance();
    const float level = data.level();
    const int32_t levels[] = {dessertUnlockLevel, winterUnlockLevel, cityUnlockLevel};
    // Card 0 has no level gate, so card i takes levels[i - 1], and the bound of 3 keeps the index
    // inside the array. The level is compared as a float: against a gate of 10, a level of 9.8
    // stays locked.
    for (size_t i = 1; i < mapButtons.size() && i <= 3; ++i) {
        engine::Toggle* t = mapButtons[i].get();
        SetMenuButtonState(t ? t->gameObject() : nullptr, level >= static_cast<float>(levels[i - 1]), levels[i - 1]);
    }

    if (data.shouldDisplayTrainerForOnlineMode()) {
        // Cleared before the hint starts, so closing and reopening the lobby during the wait does
        // not start a second one.
        data.setShouldDisplayTrainerForOnlineMode(false);
        startRoutine(coach(kCoachFirstRaceFromMap, firstRoomBG, 100, 0.3f));
    }
}

void OnlineRacesController::hide() {
    // Leaving the lobby ends its search first: a match found after the player left would take the
    // bet with no race to ride.
    if (isOpen() && MC::isSearching) cancelFindOpponent();
    ScreenParts::show(container, false);
}

// The parameters are taken by value because the routine goes on after its caller has returned,
// when references to the caller's temporaries would dangle.
engine::Routine OnlineRacesController::coach(int32_t trainingType, engine::Handle<engine::Image> target, float size,
                                             float time) {
    co_await engine::WaitForSeconds{time};
    // Looked up after the wait, since the image may have gone in the meantime.
    engine::Image* image = target.get();
    MapShell::displayCoach(trainingType, image ? image->gameObject() : nullptr, size, true, 150);
    // Arms the next step: OnRoomButtonClicked shows its hint while this flag is set, and
    // buttonFindClicked clears it.
    DataController::instance()->setShouldDisplayTutorialForOnlineModeMap(true);
}

void OnlineRacesController::SetMenuButtonState(engine::GameObject* button, bool state, int32_t lockLevel) {
    if (!button) return;
    for (const std::string& path : kOpenChildren) ScreenParts::show(ScreenParts::child(button, path), state);
    for (const std::string& path : kLockedChildren) ScreenParts::show(ScreenParts::child(button, path), !state);
    // A locked card cannot be switched on by a tap, which keeps its room from being selected that
    // way.
    if (auto* toggle = button->GetComponent<engine::Toggle>()) toggle->interactable = state;
    MapShell::setGrey(button, kGreyChildren, !state, true);
    if (!state)
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, "bottomBar/lockTitle"),
                             term("Level") + " " + std::to_string(lockLevel));
}

void OnlineRacesController::OnRoomButtonClicked(engine::GameObject* buttonMap) {
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<LevelType> map = buttonMap ? MapRules::memberNamed<LevelType>(buttonMap->name) : std::nullopt;
    if (!map) {
        engine::Debug::LogWarning("OnlineRacesController: a room card names no map; the selected room stays");
        return;
    }
    const MultiPlayerGameType* room = roomOf(*map);
    // Nothing has been changed up to this point, so a map without a room leaves the selection and
    // any running search alone.
    if (!room) return;
    // A search under way belongs to the room it was started in: its bet and its race.
    if (MC::isSearching && MC::SelectedRoomType && MC::SelectedRoomType->RoomID != room->RoomID) cancelFindOpponent();
    // These two must change together: startMultiPlayerGame takes the map from lastSelectedMap,
    // while the bet and the target distance come from SelectedRoomType.
    lastSelectedMap = *map;
    MC::SelectedRoomType = *room;
    DataController& data = *DataController::instance();
    // The flag is not cleared here, so the hint returns with each room tap until the find button
    // is pressed.
    if (data.shouldDisplayTutorialForOnlineModeMap()) {
        engine::Image* search = buttonSearch.get();
        MapShell::displayCoach(kCoachOnlineRoom, search ? search->gameObject() : nullptr, 100, true, 0);
    }
}

// Sets everything that differs between the two states in one place: label, sprite and the shell's
// buttons. Each path that ends a search without leaving for the race must come back here with
// false, or those buttons stay blocked.
void OnlineRacesController::showSearchButton(bool searching) {
    engine::GameObject* button = ScreenParts::child(buttonSearchOpponentGO.get(), "button");
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, "label"),
                         term(searching ? "cancel" : "findopponent"));
    ScreenParts::setSprite(button ? button->GetComponent<engine::Image>() : nullptr,
                           searching ? buttonGray.path : buttonRed.path);
    setShellButtonsInteractable(!searching);
}

void OnlineRacesController::buttonFindClicked() {
    playMenuSound(AudioType::UI_CLICK);
    DataController& data = *DataController::instance();
    if (data.shouldDisplayTutorialForOnlineModeMap()) data.setShouldDisplayTutorialForOnlineModeMap(false);
    // One button starts and cancels. The client's own flag decides which, so a search that ended
    // elsewhere is not cancelled again.
    if (MC::isSearching) {
        showSearchButton(false);
        cancelFindOpponent();
        return;
    }
    const std::optional<MultiPlayerGameType>& room = MC::SelectedRoomType;
    if (!room) {
        engine::Debug::LogWarning("OnlineRacesController: no room is selected; no opponent is searched");
        return;
    }
    // A match takes the bet the moment it is found, so the stake must be there before the search.
    if (data.coins() < room->Bet) {
        // Reached only when the balance is below the bet: for a bet of 500, 499 coins are refused
        // and 500 go on to the search.
        engine::Debug::Log("OnlineRacesController: " + std::to_string(data.coins()) +
                           " coins are short of the room's bet of " + std::to_string(room->Bet) +
                           "; no opponent is searched");
        MapShell::askForCoins("notenoughcoinsforroom");
        return;
    }
    // The screen changes before the search starts. Should the answer come during the call itself,
    // its handler has the last word and the search display does not stay on.
    showSearchButton(true);
    ScreenParts::show(searchingGO, true);
    MC::FindRandomOpponent();
}

// Does not test whether a search is running; hide, OnRoomButtonClicked and buttonFindClicked do
// that before they call it.
void OnlineRacesController::cancelFindOpponent() {
    ScreenParts::show(searchingGO, false);
    showSearchButton(false);
    MC::CancelFindRandomOpponent();
}

void OnlineRacesController::onMultiPlayerGameReady(std::shared_ptr<GameData>) {
    // The map's room searches through the same client; its match is not the lobby's to start.
    if (!isOpen()) return;
    MapShell::hideStore();
    // Hides the search display but leaves the button in its searching state, since the lobby is
    // about to close for the race.
    ScreenParts::show(searchingGO, false);
    startMultiPlayerGame();
}

void OnlineRacesController::startMultiPlayerGame() {
    MenuSoundController::stopMenuMusic();
    DataController& data = *DataController::instance();
    // Must be set before the scene loads: MultiPlayerUIController reads it in start and switches
    // itself off for any other type.
    ApplicationData::currentGameType = GameType::Multiplayer;
    data.setSelectedGameType(GameType::Multiplayer);
    // The race-end screen reads this again to credit a season win to the right map.
    ApplicationData::currentLevelType = lastSelectedMap;
    data.setSelectedLevel(lastSelectedMap);
    // The match is this search's answer, so the lobby closes without cancelling it.
    ScreenParts::show(container, false);
    MapShell::hideMainPanel();
    MapShell::hideTopBar();
    // Put up before the delayed load, so it covers the wait as well as the scene change.
    LoadingController::display(true, true);
    invoke("loadSceneDelayed", kRaceStartDelay, [this] { loadSceneDelayed(); });
}

void OnlineRacesController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }

void OnlineRacesController::onMultiPlayerGameNotFound() {
    // A failed search that was started outside the lobby opens no popup here.
    if (!isOpen()) return;
    ScreenParts::show(searchingGO, false);
    // The search is over, so the button offers a new one rather than a cancel of nothing.
    showSearchButton(false);
    PopupController::display(term("error"), term(MC::kServerErrorTerm));
    PopupController::addButton(term("ok"), [this] { activateRoomGOAndDisableFlag(); }, PopupButtonColor::YELLOW);
}

void OnlineRacesController::activateRoomGOAndDisableFlag() { ScreenParts::show(searchingGO, false); }

void OnlineRacesController::OnButtonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    // Must come while the container is still shown: hide cancels a running search only if isOpen
    // holds.
    hide();
    MapShell::setMenuState(MenuState::PLAYNOWSCREEN);
    MapShell::displayActiveScreen();
    // The menu's own panels are put back only if a MenuController exists; the steps above do not
    // depend on it.
    if (MenuController* menu = MenuController::instance()) {
        ScreenParts::show(menu->onlinePanelGO, false);
        ScreenParts::show(menu->searchOpponentButtonGO, false);
        ScreenParts::show(menu->settingsButtonGO, true);
    }
}

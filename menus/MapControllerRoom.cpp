/*
 * Runs the multiplayer rooms on the map, from colouring their points to starting a match. A map or
 * point is turned into an index into the synced room list, and the chosen entry is copied to
 * MultiplayerConnection::SelectedRoomType, which the panel and the search both read. The search
 * result comes back through the ready and not-found handlers, which do nothing while the map is
 * closed. During a search searchingGO is shown in place of roomGO, and each way of ending it hides
 * searchingGO again.
 */
#include <cstdio>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MapShell.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "menus/ScreenParts.h"
#include "menus/ShownText.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"

using ScreenParts::show;

namespace {
// Gives the colour in rich-text form without alpha: 255, 128, 0 becomes "#FF8000". Seven
// characters and the terminator fit the buffer easily.
std::string colourTag(const Color32& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

const std::vector<MultiPlayerGameType>* roomList() {
    ApplicationData* app = ApplicationData::instance();
    return app ? &app->syncedData.gameTypes : nullptr;
}

// Returns null for a missing, negative or too large index; with 5 rooms, 0 to 4 pass. The pointer
// leads into the live list, so callers that keep a room copy it.
const MultiPlayerGameType* roomAt(std::optional<int32_t> index) {
    const std::vector<MultiPlayerGameType>* rooms = roomList();
    if (!rooms || !index || *index < 0 || *index >= static_cast<int32_t>(rooms->size())) return nullptr;
    return &(*rooms)[static_cast<size_t>(*index)];
}

void roomMissing(std::optional<int32_t> index) {
    const std::vector<MultiPlayerGameType>* rooms = roomList();
    engine::Debug::LogWarning("MapController: the room list (" + std::to_string(rooms ? rooms->size() : 0) +
                              " rooms) has no room " + (index ? std::to_string(*index) : std::string("for that name")) +
                              "; the room panel keeps its room");
}
}  // namespace

void MapController::drawRoomPoint(engine::GameObject* point, const Maps& map) {
    const MultiPlayerGameType* room = roomAt(MapRules::roomIndexForPoint(point->name, currentMap));
    if (!room) return;
    // A room is closed while the map itself is not open, which a negative lastRaceId marks, or
    // while the player's VIP level is too low: level 1 against a required 2 is locked.
    const bool locked = map.lastRaceId < 0 || DataController::instance()->playerVipLevel() < room->VipLevel;
    const engine::Color face = locked ? GameColors::onlinePointLocked : GameColors::onlinePointActive;
    ScreenParts::setColor(ScreenParts::childWidget<engine::Image>(point, "bg"), face);
    ScreenParts::setColor(ScreenParts::childWidget<engine::Image>(point, "selected"), face);
    ScreenParts::setColor(ScreenParts::childWidget<engine::Image>(point, "line"),
                          locked ? GameColors::racePointLine : GameColors::onlinePointLine);
}

// Makes a room the selected one and redraws the panel. An index without a room is logged and the
// earlier selection stays.
void MapController::selectRoom(std::optional<int32_t> index) {
    const MultiPlayerGameType* room = roomAt(index);
    if (!room) {
        roomMissing(index);
        return;
    }
    const std::optional<MultiPlayerGameType>& selected = MultiplayerConnection::SelectedRoomType;
    // Only a move to a different room ends a running search; picking the same one again keeps it
    // going. The test must precede the assignment below, since selected refers to the very object
    // being overwritten.
    if (selected && selected->RoomID != room->RoomID && MultiplayerConnection::isSearching) buttonCancelSearchClicked();
    MultiplayerConnection::SelectedRoomType = *room;
    setCurrentRoomInfo();
}

void MapController::buttonMultiplayerClicked() {
    playMenuSound(AudioType::UI_CLICK);
    selectRoom(MapRules::roomIndexForMap(currentMap));
}

void MapController::buttonRoomClicked(engine::GameObject* point) {
    engine::Toggle* toggle = point ? point->GetComponent<engine::Toggle>() : nullptr;
    if (!toggle || !toggle->isOn()) return;
    playMenuSound(AudioType::UI_CLICK);
    selectRoom(MapRules::roomIndexForPoint(point->name, currentMap));
    scrollToRacePoint(point);
}

void MapController::buttonGoRoomList() {
    engine::GameObject* point = pointNamed("100");
    engine::Toggle* toggle = point ? point->GetComponent<engine::Toggle>() : nullptr;
    if (!toggle) {
        engine::Debug::LogWarning("MapController: " + std::string(enumName(currentMap)) + " has no room point 100");
        return;
    }
    // As in buttonGoRaceList, a toggle that is already on raises no change, so its handler is
    // called directly.
    if (toggle->isOn())
        buttonRoomClicked(point);
    else
        toggle->setIsOn(true);
}

// Copies the current map's room from the list again and redraws the panel, so fresh numbers
// appear. Unlike selectRoom it leaves a running search alone.
void MapController::updateMultiPlayerRoom() {
    const std::optional<int32_t> index = MapRules::roomIndexForMap(currentMap);
    const MultiPlayerGameType* room = roomAt(index);
    if (!room) {
        roomMissing(index);
        return;
    }
    MultiplayerConnection::SelectedRoomType = *room;
    setCurrentRoomInfo();
}

// Fills the panel from the selected room's copy, not from the list, and does nothing when no room
// is selected.
void MapController::setCurrentRoomInfo() {
    const std::optional<MultiPlayerGameType>& room = MultiplayerConnection::SelectedRoomType;
    if (!room) return;
    if (!ScreenParts::shown(roomInfoContainer)) {
        hideAllModeInfo();
        show(roomInfoContainer, true);
    }
    ScreenParts::setText(roomTitle, "<color=" + colourTag(room->Color) + ">" + plainName(room->Name) + "</color>");
    ScreenParts::setText(roomOnline, std::to_string(room->Online));
    ScreenParts::setText(roomPrize, engine::Culture::groupedInt(room->Bet));
    ScreenParts::setText(roomDistance,
                         MapRules::roomDistanceText(room->TargetDistance, DataController::instance()->speedUnitKMH()));
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    // Having no current map counts as locked, so the find button appears only on an opened map.
    const bool locked = !map || map->lastRaceId < 0;
    show(roomLockGO, locked);
    show(findButtonGO, !locked);
    show(vipLockGO, false);
    MapShell::call(MapShell::refreshSeasonPanel, "refreshSeasonPanel");
}

void MapController::buttonFindClicked() {
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<MultiPlayerGameType>& room = MultiplayerConnection::SelectedRoomType;
    if (!room) {
        engine::Debug::LogWarning("MapController: no room is selected; no opponent is searched");
        return;
    }
    // A match takes the bet as soon as it is found, so the stake must be there first.
    DataController* data = DataController::instance();
    // Coins equal to the bet are enough: with a bet of 500, 500 coins go on to the search and 499
    // lead to the coin offer.
    if (data->coins() < room->Bet) {
        engine::Debug::Log("MapController: " + std::to_string(data->coins()) +
                           " coins are short of the room's bet of " + std::to_string(room->Bet) +
                           "; no opponent is searched");
        MapShell::askForCoins("notenoughcoinsforroom");
        return;
    }
    // The widgets are swapped before the search starts, so an answer that came during the call
    // would have the last word.
    show(searchingGO, true);
    show(roomGO, false);
    MultiplayerConnection::FindRandomOpponent();
}

// Puts the room view back and stops the search. Selecting a race or another room during a search
// comes through here as well.
void MapController::buttonCancelSearchClicked() {
    show(roomGO, true);
    show(searchingGO, false);
    cancelFindOpponent();
}

void MapController::cancelFindOpponent() { MultiplayerConnection::CancelFindRandomOpponent(); }

void MapController::onMultiPlayerGameReady(std::shared_ptr<GameData>) {
    // The online lobby searches through the same client; its match is not the map's to start.
    if (!isOpen()) return;
    MapShell::hideStore();
    show(searchingGO, false);
    startMultiPlayerGame();
}

// Takes much the same steps as leaveForRace, but tells the loading screen with its second argument
// that this is the multiplayer start and leaves the lane type as it was.
void MapController::startMultiPlayerGame() {
    MenuSoundController::stopMenuMusic();
    ApplicationData::currentGameType = GameType::Multiplayer;
    DataController::instance()->setSelectedGameType(GameType::Multiplayer);
    hide();
    MapShell::hideTopBar();
    LoadingController::display(true, true);
    invoke("loadSceneDelayed", kRaceStartDelay, [this] { loadSceneDelayed(); });
}

void MapController::onMultiPlayerGameNotFound() {
    if (!isOpen()) return;
    show(roomGO, true);
    show(searchingGO, false);
    PopupController::display(engine::Localization::translate("error"),
                             engine::Localization::translate(MultiplayerConnection::kServerErrorTerm));
    // The button repeats the swap already made above, which does no harm when the room view is
    // back.
    PopupController::addButton(
        engine::Localization::translate("ok"), [this] { activateRoomGOAndDisableFlag(); }, PopupButtonColor::YELLOW);
}

void MapController::onMultiPlayerSettingsReceived() { setCurrentRoomInfo(); }

void MapController::activateRoomGOAndDisableFlag() {
    show(roomGO, true);
    show(searchingGO, false);
}

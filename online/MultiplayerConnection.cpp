/*
 * Talks to the game server for online races: it posts a search, a rematch or a ridden race as a
 * form, and turns a search or rematch answer into the current match. Each exchange is a coroutine
 * that keeps its request in a PendingRequest and suspends until the request is done. A match that
 * was read goes through applyMatch into GameData, from which later rematch and ride forms take
 * their ids. Searches are numbered with searchSerial, so an old one ending late cannot disturb a
 * newer one. CarData must be filled before a search or an upload, and a room selected before a
 * search.
 */
#include "online/MultiplayerConnection.h"

#include <utility>

#include "core/DataController.h"
#include "platform/Base64.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(MultiplayerConnection);

namespace {

constexpr uint32_t kWaitSeed = 0x0B1C3u;

// The bool exists for its initialiser, which hooks resetStatics into the engine's reset once,
// during static initialisation.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MultiplayerConnection::resetStatics(); });
    return true;
}();

// Ends a request that nobody will read any more, however the routine holding it ends.
struct PendingRequest {
    std::shared_ptr<engine::WebRequest> request;
    PendingRequest() = default;
    // Not copyable: with two holders, the first one destroyed would abort a request the other
    // still waits for.
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (request && !request->isDone()) request->abort();
    }
};

// isSearching follows the one search that is current, however that search ends.
struct SearchMark {
    uint64_t search;
    // A reference to the live counter, so the comparison uses its value when the search ends. If
    // search 4 is replaced by search 5 and the frame of 4 goes away later, 4 differs from 5 and
    // the flag of search 5 stays set.
    const uint64_t& current;
    bool& flag;
    ~SearchMark() {
        if (search == current) flag = false;
    }
};

std::shared_ptr<engine::WebRequest> post(const char* path, const engine::WebForm& form) {
    return engine::Http::postTo(std::string(engine::ServerConfig::kGameServer), path, form,
                                MultiplayerConnection::requestTimeoutSeconds);
}

// The predicate holds its own shared pointer, so the request stays alive for as long as the wait
// does.
engine::WaitUntil finished(const std::shared_ptr<engine::WebRequest>& request) {
    return engine::WaitUntil{[request] { return request->isDone(); }};
}

// What went wrong with a request, without its body or form: the form carries the password.
std::string failureOf(const engine::WebRequest& request) {
    std::string text = engine::toString(request.result());
    // A response code of 0 is left out of the text, as is an empty error.
    if (request.responseCode() != 0) text += " " + std::to_string(request.responseCode());
    if (!request.error().empty()) text += " (" + request.error() + ")";
    return text;
}

const char* truth(bool value) { return value ? "1" : "0"; }

void raiseNotFound() {
    if (!MultiplayerConnection::GameNotFound.empty()) MultiplayerConnection::GameNotFound.raise();
}

}  // namespace

engine::RandomGenerator& MultiplayerConnection::waitRandom() {
    static engine::RandomGenerator generator{kWaitSeed};
    return generator;
}

// Handles and pointers are dropped here, but a running search is not stopped. searchSerial keeps
// counting, so a search from before the reset can never share its number with one started
// afterwards. Reseeding makes the waits repeat the same sequence after each reset.
void MultiplayerConnection::resetStatics() {
    GameReady.clear();
    GameNotFound.clear();
    MultiPlayerSettingsReceived.clear();
    CarData = MultiPlayerCarData{};
    GameData.reset();
    SelectedRoomType.reset();
    OpponentCarPicture.reset();
    isConnected = true;
    IsRematchRequested = false;
    isSearching = false;
    requestTimeoutSeconds = engine::Http::kDefaultTimeoutSeconds;
    waitRandom().initState(kWaitSeed);
    _instance.reset();
    findGameHandle = {};
}

// Tries the remembered client, then one already in a scene, and creates a new object as the last
// resort.
MultiplayerConnection* MultiplayerConnection::Instance() {
    if (MultiplayerConnection* kept = _instance.get()) return kept;
    if (auto* found = engine::FindObjectOfType<MultiplayerConnection>()) {
        _instance.reset(found);
        return found;
    }
    engine::GameObject* holder = engine::GameObject::create(kObjectName);
    auto* made = holder->AddComponent<MultiplayerConnection>();
    // awake() also sets _instance, so this assignment applies only when that has not happened by
    // the time AddComponent returns.
    if (!_instance.get()) _instance.reset(made);
    return _instance.get();
}

void MultiplayerConnection::awake() {
    if (MultiplayerConnection* kept = _instance.get(); kept && kept != this) {
        // Takes the whole game object of the later copy with it, not just this component;
        // _instance still points to the first client.
        engine::Destroy(gameObject());
        return;
    }
    _instance.reset(this);
    engine::DontDestroyOnLoad(gameObject());
}

// A later copy is not _instance and so never subscribes. subscribed_ pairs each add with one
// remove, even if enable or disable is called twice in a row.
void MultiplayerConnection::onEnable() {
    if (_instance.get() != this || subscribed_) return;
    KestronaManager::connectivityChangedEvent.add(this, &MultiplayerConnection::connectivityChanged);
    subscribed_ = true;
}

void MultiplayerConnection::onDisable() {
    if (!subscribed_) return;
    KestronaManager::connectivityChangedEvent.remove(this, &MultiplayerConnection::connectivityChanged);
    subscribed_ = false;
}

void MultiplayerConnection::onDestroy() {
    onDisable();
    // The check keeps a later copy that is being destroyed from clearing the handle of the
    // surviving client.
    if (_instance.get() == this) _instance.reset();
}

void MultiplayerConnection::connectivityChanged(bool nowConnected) { isConnected = nowConnected; }

std::shared_ptr<MultiPlayerCarData> MultiplayerConnection::OpponentCarData() {
    if (!GameData || !GameData->Opponent) return nullptr;
    return GameData->Opponent->CarData;
}

engine::WebForm MultiplayerConnection::findGameForm() {
    DataController& data = *DataController::instance();
    engine::WebForm form;
    form.addField("user_id", data.user_id());
    form.addField("user_level", data.playerLevel());
    form.addField("room_id", SelectedRoomType ? SelectedRoomType->RoomID : 0);
    form.addField("car_data", CarData.toJsonText());
    form.addField("multiplayer_version", kMultiplayerVersion);
    form.addField("pass", data.pass());
    return form;
}

engine::WebForm MultiplayerConnection::rematchForm() {
    DataController& data = *DataController::instance();
    const auto opponentCar = OpponentCarData();
    engine::WebForm form;
    form.addField("user_id", data.user_id());
    form.addField("game_id", GameData ? GameData->GameID : 0);
    form.addField("room_id", GameData ? GameData->RoomID : 0);
    form.addField("car_data", CarData.toJsonText());
    form.addField("opponent_id", GameData && GameData->Opponent ? GameData->Opponent->UserID : 0);
    // Without an opponent's bike the field is still sent, holding the JSON text null.
    form.addField("opponent_car", opponentCar ? opponentCar->toJsonText() : std::string("null"));
    form.addField("type", "rematch");
    form.addField("multiplayer_version", kMultiplayerVersion);
    form.addField("pass", data.pass());
    return form;
}

// Without a match the ids, seed and speed go out as 0 and is_P1 as "0"; SaveGameEnumerator refuses
// that case before it gets here.
engine::WebForm MultiplayerConnection::saveGameForm(const std::optional<std::vector<uint8_t>>& carPositions,
                                                    const std::optional<std::vector<uint8_t>>& ingameData, bool didWin,
                                                    bool didFinish) {
    DataController& data = *DataController::instance();
    engine::WebForm form;
    form.addField("user_id", data.user_id());
    form.addField("user_level", data.playerLevel());
    form.addField("version", kSaveGameVersion);
    form.addField("multiplayer_version", kMultiplayerVersion);
    form.addField("game_id", GameData ? GameData->GameID : 0);
    form.addField("room_id", GameData ? GameData->RoomID : 0);
    form.addField("seed", GameData ? GameData->Seed : 0);
    form.addField("speed", engine::Culture::number(GameData ? GameData->Speed : 0.0f));
    form.addField("is_P1", truth(GameData && GameData->IsPlayer1));
    form.addField("did_win", truth(didWin));
    form.addField("did_finish", truth(didFinish));
    form.addField("car_data", CarData.toJsonText());
    // The streams are raw bytes, so they travel as base64 text: one 20-byte position sample
    // becomes 28 characters with padding. An empty but present stream still adds its field; only
    // nullopt leaves it out.
    if (carPositions) form.addField("car_positions", engine::Base64::encode(*carPositions));
    if (ingameData) form.addField("ingame_data", engine::Base64::encode(*ingameData));
    form.addField("pass", data.pass());
    return form;
}

// Shared by search and rematch. The match must carry MultiplayerData, whose indexes are reset
// before the match becomes visible through GameData.
void MultiplayerConnection::applyMatch(std::shared_ptr<::GameData> match) {
    match->MultiplayerData->ResetIndexes();
    GameData = std::move(match);
}

void MultiplayerConnection::FindRandomOpponent() {
    MultiplayerConnection* host = Instance();
    // A search left running could no longer be cancelled and would still take the bet.
    if (findGameHandle.isRunning()) host->stopRoutine(findGameHandle);
    // The number is raised before the routine is created, so the new search carries the current
    // value and any earlier one no longer matches.
    findGameHandle = host->startRoutine(findGameRoutine(++searchSerial));
}

// Stops through the handle instead of Instance(), so cancelling never creates a client. Without a
// runner there is nothing to stop and no state changes.
void MultiplayerConnection::CancelFindRandomOpponent() {
    if (!findGameHandle.runner()) return;
    engine::Routines::stop(findGameHandle);
    findGameHandle = {};
    // Makes the stopped search outdated, so its SearchMark cannot clear the flag of a search
    // started later.
    ++searchSerial;
    isSearching = false;
}

engine::Routine MultiplayerConnection::findGameRoutine(uint64_t search) {
    isSearching = true;
    // Declared before the first check, so the early returns below clear isSearching as well.
    SearchMark mark{search, searchSerial, isSearching};
    if (!SelectedRoomType) {
        engine::Debug::LogError("MultiplayerConnection: find game needs a selected room; no search was made");
        raiseNotFound();
        co_return;
    }
    if (CarData.CarModel.empty()) {
        engine::Debug::LogError("MultiplayerConnection: find game needs the player's bike; no search was made");
        raiseNotFound();
        co_return;
    }
    // Copied because SelectedRoomType can change or be reset while the routine is suspended.
    const MultiPlayerGameType room = *SelectedRoomType;
    engine::Debug::LogError("user_id: " + std::to_string(DataController::instance()->user_id()) +
                            "room_id:" + std::to_string(room.RoomID));

    PendingRequest pending;
    pending.request = post(kFindGamePath, findGameForm());
    const auto request = pending.request;
    co_await finished(request);
    // Added after the request has ended, whether it succeeded or failed. For RoomID 2 the outcome
    // comes 3 to 5 seconds later, and a cancel in that time still prevents the bet.
    co_await engine::WaitForSeconds{waitRandom().range(1.0f, 3.0f) + static_cast<float>(room.RoomID)};

    if (request->result() != engine::WebResult::Success) {
        engine::Debug::LogWarning("MultiplayerConnection: find game failed: " + failureOf(*request));
        raiseNotFound();
        co_return;
    }
    std::shared_ptr<::GameData> match;
    std::string error;
    switch (::GameData::readAnswer(request->text(), match, error)) {
        case ::GameData::Read::Nothing: raiseNotFound(); break;
        case ::GameData::Read::Invalid:
            engine::Debug::LogError("MultiplayerConnection: find game answer rejected: " + error);
            raiseNotFound();
            break;
        case ::GameData::Read::Match:
            isConnected = true;
            KestronaTools::Tools::enableConnectionMonitor();
            IsRematchRequested = false;
            // The match is in GameData before GameReady is raised, so handlers can already read it
            // there.
            applyMatch(match);
            // With nobody listening no ride would follow, so no coins are taken either.
            if (!GameReady.empty()) {
                // Falls back to the copied room when the selection has been cleared during the
                // wait.
                const int32_t bet = SelectedRoomType ? SelectedRoomType->Bet : room.Bet;
                DataController::instance()->removeCoins(bet, CoinTransactionType::MULTIPLAYERBET);
                GameReady.raise(match);
            }
            break;
    }
}

engine::Routine MultiplayerConnection::RematchOpponent(RematchResultDelegate rematchResult) {
    // Capturing by reference works across the suspensions because the parameter lives in the
    // coroutine frame, as this lambda does.
    auto answer = [&rematchResult](bool isSuccess, std::shared_ptr<::GameData> match) {
        if (rematchResult) rematchResult(isSuccess, std::move(match));
    };
    if (IsRematchRequested) {
        answer(false, nullptr);
        co_return;
    }
    // Set before the wait, so a second call made in the meantime gets false at once and sends
    // nothing.
    IsRematchRequested = true;
    co_await engine::WaitForSeconds{waitRandom().range(2.0f, 5.0f)};
    // Checked after the wait, since the match can be dropped while the routine sleeps.
    if (!GameData || !GameData->Opponent) {
        engine::Debug::LogError("MultiplayerConnection: a rematch needs a match; no request was made");
        answer(false, nullptr);
        co_return;
    }

    PendingRequest pending;
    pending.request = post(kFindGamePath, rematchForm());
    const auto request = pending.request;
    co_await finished(request);

    std::shared_ptr<::GameData> match;
    std::string error;
    // A failed request counts as Nothing, so its text is never parsed and the callback gets false.
    const auto read = request->result() == engine::WebResult::Success
                          ? ::GameData::readAnswer(request->text(), match, error)
                          : ::GameData::Read::Nothing;
    if (read != ::GameData::Read::Match) {
        if (read == ::GameData::Read::Invalid)
            engine::Debug::LogError("MultiplayerConnection: rematch answer rejected: " + error);
        answer(false, nullptr);
        co_return;
    }
    IsRematchRequested = false;
    // Must run before applyMatch, which replaces the old match: the opponent's picture is carried
    // over so the new match can show it.
    if (GameData && GameData->Opponent && GameData->Opponent->PictureTexture)
        match->Opponent->PictureTexture = GameData->Opponent->PictureTexture;
    applyMatch(match);
    answer(true, match);
}

void MultiplayerConnection::SaveGame(std::optional<std::vector<uint8_t>> carPositions,
                                     std::optional<std::vector<uint8_t>> ingameData, bool didWin, bool didFinish) {
    // The streams are moved into the coroutine's own parameters, so the caller's buffers need not
    // outlive this call.
    startRoutine(SaveGameEnumerator(std::move(carPositions), std::move(ingameData), didWin, didFinish));
}

engine::Routine MultiplayerConnection::SaveGameEnumerator(std::optional<std::vector<uint8_t>> carPositions,
                                                          std::optional<std::vector<uint8_t>> ingameData, bool didWin,
                                                          bool didFinish) {
    if (!GameData) {
        engine::Debug::LogError("MultiplayerConnection: save game needs a match; the ride was not sent");
        co_return;
    }
    if (CarData.CarModel.empty()) {
        engine::Debug::LogError("MultiplayerConnection: save game needs the player's bike; the ride was not sent");
        co_return;
    }
    PendingRequest pending;
    pending.request = post(kSaveGamePath, saveGameForm(carPositions, ingameData, didWin, didFinish));
    // The answer is ignored, but the wait is needed: returning at once would destroy pending and
    // abort the upload.
    co_await finished(pending.request);
}

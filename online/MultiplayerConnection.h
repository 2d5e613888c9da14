#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/GameData.h"
#include "core/MultiPlayerGameType.h"
#include "platform/Event.h"
#include "platform/Http.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Routine.h"

namespace engine {
class RenderTexture;
}

// The online races' client of the game server and the holder of the current match. One per
// run: it survives scene loads and a later copy removes itself when it wakes. All state is
// class-wide so the menus, the race and the race screens read the same match.
//
// Every answer is read and checked whole before anything changes; a refused answer leaves the
// held match, the coins and the flags as they were and says why in one log line.
class MultiplayerConnection final : public engine::Component {
public:
    static constexpr const char* kObjectName = "MultiplayerConnection";
    static constexpr const char* kFindGamePath = "/cmd/findgame";
    static constexpr const char* kSaveGamePath = "/cmd/savegame";
    static constexpr int32_t kMultiplayerVersion = 3;
    static constexpr int32_t kSaveGameVersion = 46;
    // Localisation terms of the popups the lobby, the map screen and the race show on failure.
    static constexpr const char* kServerErrorTerm = "multiplayer_servererror";
    static constexpr const char* kOpponentRejectedTerm = "opponentrejected";

    using GameReadyHandler = std::function<void(std::shared_ptr<::GameData> gameData)>;
    using GameNotFoundHandler = std::function<void()>;
    using MultiPlayerSettingsReceivedHandler = std::function<void()>;
    using RematchResultDelegate = std::function<void(bool isSuccess, std::shared_ptr<::GameData> gameData)>;

    // A match was found and its bet taken.
    static inline engine::Event<std::shared_ptr<::GameData>> GameReady;
    // The search ended without a match: no game, a failed request or a refused answer.
    static inline engine::Event<> GameNotFound;
    // Subscribed by the lobby and the map screen; nothing raises it.
    static inline engine::Event<> MultiPlayerSettingsReceived;

    // The player's bike, rebuilt by the garage and the showroom when the selected bike changes.
    static inline MultiPlayerCarData CarData;
    // The current match; none before the first one is found.
    static inline std::shared_ptr<::GameData> GameData;
    // The room chosen in the lobby or on the map screen; none until one is chosen.
    static inline std::optional<MultiPlayerGameType> SelectedRoomType;
    // Rendered by the versus screen, shown on the opponent's race-end card.
    static inline std::shared_ptr<engine::RenderTexture> OpponentCarPicture;
    static inline bool isConnected = true;
    static inline bool IsRematchRequested = false;
    static inline bool isSearching = false;

    // Every request gives up after this long; the engine's default when not set otherwise.
    static inline double requestTimeoutSeconds = engine::Http::kDefaultTimeoutSeconds;
    // Draws the waits before an outcome; its own generator, so the race's traffic sequence is
    // never disturbed by a search in the menus.
    static engine::RandomGenerator& waitRandom();

    // The one surviving client; made (surviving scene loads) when no scene holds one.
    static MultiplayerConnection* Instance();

    // Starts a search; the outcome arrives as GameReady or GameNotFound. A search still
    // running is stopped first, so a cancel always reaches the search that can take the bet.
    static void FindRandomOpponent();
    // Stops the running search without an event; its answer is never read.
    static void CancelFindRandomOpponent();
    // The rematch routine, not started; the caller runs it and may stop it. The callback is
    // called once per run unless the routine is stopped first.
    static engine::Routine RematchOpponent(RematchResultDelegate rematchResult);
    // Uploads a ride; a stream left out (nullopt) is not sent. The answer is not read.
    void SaveGame(std::optional<std::vector<uint8_t>> carPositions, std::optional<std::vector<uint8_t>> ingameData,
                  bool didWin, bool didFinish);
    static engine::Routine SaveGameEnumerator(std::optional<std::vector<uint8_t>> carPositions,
                                              std::optional<std::vector<uint8_t>> ingameData, bool didWin,
                                              bool didFinish);
    // The bike of the current match's opponent; none without a match.
    static std::shared_ptr<MultiPlayerCarData> OpponentCarData();

    void connectivityChanged(bool nowConnected);

    // The forms as they are posted, in field order. Each ends with "pass", the server's password
    // from the protected preference value, so the server can tell who sends; it travels in the
    // body only and is never logged.
    static engine::WebForm findGameForm();
    static engine::WebForm rematchForm();
    static engine::WebForm saveGameForm(const std::optional<std::vector<uint8_t>>& carPositions,
                                        const std::optional<std::vector<uint8_t>>& ingameData, bool didWin,
                                        bool didFinish);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The state of a fresh process; Engine::reset calls it.
    static void resetStatics();

private:
    static engine::Routine findGameRoutine(uint64_t search);
    static void applyMatch(std::shared_ptr<::GameData> match);

    static inline engine::Handle<MultiplayerConnection> _instance;
    static inline engine::RoutineHandle findGameHandle;
    static inline uint64_t searchSerial = 0;
    bool subscribed_ = false;
};

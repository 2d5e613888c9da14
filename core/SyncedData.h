#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Records.h"
#include "core/FreeOfferData.h"
#include "core/Promotion.h"
#include "core/MultiPlayerGameType.h"
#include "platform/EnumNames.h"
#include "platform/Event.h"
#include "platform/Http.h"
#include "platform/Random.h"
#include "platform/Routine.h"

// What a sync asks for; sent by name.
enum class SyncType : int32_t { ALL = 0, USER = 1, SETTINGS = 2 };
template <>
struct EnumTraits<SyncType> {
    static constexpr std::array<EnumEntry<SyncType>, 3> entries{
        {{SyncType::ALL, "ALL"}, {SyncType::USER, "USER"}, {SyncType::SETTINGS, "SETTINGS"}}};
};

// The settings the game server controls. The application object holds one, whose starting
// values come with the scene; the sync replaces them with the server's. The JSON object of the
// settings has exactly the public fields below as keys, in this order.
class SyncedData {
public:
    std::vector<ExitApp> exitApps;
    std::vector<MultiPlayerGameType> gameTypes;
    std::vector<Promotion> promotions;
    StarterPackData starterPack;
    std::vector<FreeOfferData> freeOffers;
    std::vector<std::string> skus;
    int32_t ABinterstitialsMinInterval_1 = 0;
    int32_t ABinterstitialsMinInterval_2 = 0;
    int32_t ABinterstitialsMinInterval_3 = 0;
    int32_t ABinterstitialsMinInterval_4 = 0;
    int32_t interstitialsMinInterval = 0;
    int32_t interstitialsMinIntervalMulti = 0;
    int32_t interstitialsMinPlay = 0;
    bool videosEnabled = false;
    bool multiplayerEnabled = false;
    bool mailInviteEnabled = false;
    bool newVersion = false;
    float admobCPC = 0;
    float rematchMaxDiff = 0;
    float rematchPercent = 0;
    int32_t emailBatchInterval = 0;
    bool isWatchAndEarnEnable = true;
    bool isWatchAndContinueEnable = true;
    bool isWatchAndMultiplyEnable = true;
    int32_t watchAndEarnReward = 500;
    std::string countryCode;
    std::string countryName;
    int32_t versionCode = 0;

    using offersChangedHandler = std::function<void()>;
    using exitAppsChangedHandler = std::function<void()>;
    using campaignsChangedHandler = std::function<void()>;
    using videoSettingsChangedHandler = std::function<void()>;
    using settingsReadyHandler = std::function<void()>;
    using skusChangedHandler = std::function<void()>;
    using userIDChangedHandler = std::function<void()>;
    static inline engine::Event<> offersChanged;
    static inline engine::Event<> exitAppsChanged;
    static inline engine::Event<> campaignsChanged;
    static inline engine::Event<> videoSettingsChanged;
    static inline engine::Event<> settingsReady;
    static inline engine::Event<> skusChanged;
    static inline engine::Event<> userIDChanged;

    static constexpr std::string_view kSettingsKey = "settings";
    static constexpr std::string_view kSyncPath = "/cmd/sync";
    static constexpr int32_t kSyncVersion = 46;
    static constexpr float kSyncWaitSeconds = 0.5f;

    // Set once the stored copy has been applied; change events wait for it.
    bool isReady() const { return _state.isReady; }
    bool isSyncing() const { return _state.isSyncing; }

    // At the application object's wake-up: applies the stored copy (unless the scene's
    // versionCode is newer), then starts a full sync.
    void Init();
    // Queues one sync on the application object; it posts once no other sync runs. Only the
    // application object's own record can sync, since the routine lives on that object.
    void SyncWithWeb(SyncType syncType);
    // Copies another record's values and raises the change events. Lists, records and texts
    // are copied only when named in `present` (what the JSON carried); numbers and truth
    // values always. Without `present`, every field counts as carried.
    void SetValuesWithObject(const SyncedData& data);
    void SetValuesWithObject(const SyncedData& data, const std::vector<std::string>& present);
    // The sync request's fields, in the order the game server reads them.
    static engine::WebForm FormData(SyncType syncType);
    engine::Routine WaitAndSync(SyncType syncType);
    engine::Routine SyncWithWebEnumerator(SyncType syncType);

    // The language code of the "language" field, read at each sync; unset, the localisation
    // facility's current language is sent.
    static inline std::function<std::string()> currentLanguageCode;
    // The signed-in game-service player for the "gpgs_id" field, nothing when not signed in; the
    // maker's kit bridge fills it (services/PlayerDataServices.cpp).
    static std::function<std::optional<std::string>()>& gameServicePlayerId();
    // Draws the stand-in name of a nameless player; apart from the race's shared generator.
    static engine::RandomGenerator& nameGenerator();

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("exitApps", s.exitApps);
        v("gameTypes", s.gameTypes);
        v("promotions", s.promotions);
        v("starterPack", s.starterPack);
        v("freeOffers", s.freeOffers);
        v("skus", s.skus);
        v("ABinterstitialsMinInterval_1", s.ABinterstitialsMinInterval_1);
        v("ABinterstitialsMinInterval_2", s.ABinterstitialsMinInterval_2);
        v("ABinterstitialsMinInterval_3", s.ABinterstitialsMinInterval_3);
        v("ABinterstitialsMinInterval_4", s.ABinterstitialsMinInterval_4);
        v("interstitialsMinInterval", s.interstitialsMinInterval);
        v("interstitialsMinIntervalMulti", s.interstitialsMinIntervalMulti);
        v("interstitialsMinPlay", s.interstitialsMinPlay);
        v("videosEnabled", s.videosEnabled);
        v("multiplayerEnabled", s.multiplayerEnabled);
        v("mailInviteEnabled", s.mailInviteEnabled);
        v("newVersion", s.newVersion);
        v("admobCPC", s.admobCPC);
        v("rematchMaxDiff", s.rematchMaxDiff);
        v("rematchPercent", s.rematchPercent);
        v("emailBatchInterval", s.emailBatchInterval);
        v("isWatchAndEarnEnable", s.isWatchAndEarnEnable);
        v("isWatchAndContinueEnable", s.isWatchAndContinueEnable);
        v("isWatchAndMultiplyEnable", s.isWatchAndMultiplyEnable);
        v("watchAndEarnReward", s.watchAndEarnReward);
        v("countryCode", s.countryCode);
        v("countryName", s.countryName);
        v("versionCode", s.versionCode);
    }

    // A settings object from the server or the stored copy, checked whole: keys that match no
    // field are ignored, a missing key keeps the new record's starting value, and a list,
    // record or text given as null counts as missing. Nothing (and `error` says why) when the
    // input is not an object or a value has the wrong kind. `present`, when given, receives the
    // names of the fields the input carried, in field order: the lists, records and texts that
    // are missing must not replace the current ones.
    static std::optional<SyncedData> fromJson(const nlohmann::json& j, std::string& error,
                                              std::vector<std::string>* present = nullptr);
    static std::optional<SyncedData> fromJsonText(std::string_view text, std::string& error,
                                                  std::vector<std::string>* present = nullptr);

    // Every public field, keys in field order: the form stored under "settings".
    nlohmann::ordered_json toJson() const;
    std::string toJsonText() const;

    // The form stored under "settings": every field, with the lists, records and texts the
    // answer did not carry written as null, so applying the stored copy keeps them as well.
    static std::string storedText(const SyncedData& data, const std::vector<std::string>& present);

private:
    // Belongs to the object holding the record, not to its values: a copy starts idle and
    // not ready, and assigning values leaves the holder's state alone.
    struct State {
        bool isReady = false;
        bool isSyncing = false;
        State() = default;
        State(const State&) {}
        State& operator=(const State&) { return *this; }
    };
    State _state;

    // True when the answer was a record and was taken.
    bool applyAnswer(SyncType syncType, const std::string& text);
};

// The game server's answer to a sync.
struct SyncData {
    static constexpr size_t kMaxPassLength = 128;

    std::optional<SyncedData> settings;
    std::vector<std::string> settingsPresent;  // the settings' fields the answer carried
    int32_t userID = 0;
    float level = 0;  // not used
    std::optional<std::string> pass;

    enum class Read { Record, Nothing, Invalid };
    // Checks the whole answer. Nothing for empty text or JSON null. Invalid (with `error`) when
    // it is not a JSON object or a value has the wrong kind or size; "pass" must be printable
    // ASCII of at most kMaxPassLength bytes, and an empty one counts as missing. The error
    // never repeats the password.
    static Read fromJsonText(std::string_view text, SyncData& out, std::string& error);
};

// A record of the same kind that no request reads or writes; kept for the server's format.
struct ServerSettings {
    int32_t UserID = 0;
    std::string Country;
    std::vector<MultiPlayerGameType> GameTypes;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("UserID", s.UserID);
        v("Country", s.Country);
        v("GameTypes", s.GameTypes);
    }
};

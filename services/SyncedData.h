#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Records.h"
#include "economy/FreeOfferData.h"
#include "economy/Promotion.h"
#include "online/MultiPlayerGameType.h"
#include "platform/Event.h"

namespace engine {
class FieldReader;
}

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

    // Set once the stored copy has been applied; change events wait for it.
    bool isReady() const { return _isReady; }
    bool isSyncing() const { return _isSyncing; }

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

    // Scene data: strict, every key must be a field.
    void readFields(engine::FieldReader& r);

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

private:
    bool _isReady = false;
    bool _isSyncing = false;
};

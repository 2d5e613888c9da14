/*
 * Defines plain structs for the kit's results, each with a static fields() template that hands
 * every JSON key and its member to a visitor. That list is the one link between keys and members:
 * the reader templates declared below work through it, and nested records bring their own list.
 * Some enums are stored as enum members, while the quest states are stored as numbers and
 * converted on request. The EnumTraits specialisations at the end give the enumerators their
 * names.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/EnumNames.h"
#include "platform/JsonFields.h"

// Records in which the maker's kit reports billing, game-service, gift and cloud-save results.
// They are only ever read from the kit's JSON texts: keys are the field names, letter case
// included; a missing key (or null) leaves the empty value; keys a record lacks are ignored.
// Kit enums are plain 32-bit numbers, kept as they came even outside the members.
namespace KestronaTools {

// The numbers are what the kit sends, so the enumerators of these four enums must not be
// renumbered. The fixed int32_t base also makes it valid to hold a number that has no enumerator.
enum class PurchaseState : int32_t { Purchased = 0, Canceled = 1, Refunded = 2 };
enum class GiftRequestType : int32_t { GIFT = 0, WISH = 1 };
enum class QuestState : int32_t { Upcoming = 0, Open = 1, Accepted = 2, Completed = 3, Expired = 4, Failed = 5 };
enum class QuestMilestoneState : int32_t { NotCompleted = 0, CompletedNotClaimed = 1, Claimed = 2 };

// A member without a line in fields() is not read and keeps its initial value, so a new member
// needs both. Self is a template parameter so that one list can serve const and non-const records
// alike; the other records follow the same pattern.
struct Purchase {
    // Used by FromJson to name the record in its warning line.
    static constexpr const char* kTypeName = "Purchase";
    std::string packageName;
    std::string orderId;
    std::string productId;
    std::string developerPayload;
    std::string type;
    int64_t purchaseTime = 0;
    // Purchased is 0 and also the initial value, so a text without this key leaves the record at
    // Purchased.
    PurchaseState purchaseState = PurchaseState::Purchased;
    std::string purchaseToken;
    std::string signature;
    std::string originalJson;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("packageName", s.packageName);
        v("orderId", s.orderId);
        v("productId", s.productId);
        v("developerPayload", s.developerPayload);
        v("type", s.type);
        v("purchaseTime", s.purchaseTime);
        // Marks the member as an enum carried by number, not by name: a 1 in the JSON becomes
        // Canceled.
        v("purchaseState", engine::as<engine::EnumNumber>(s.purchaseState));
        v("purchaseToken", s.purchaseToken);
        v("signature", s.signature);
        v("originalJson", s.originalJson);
    }
};

struct SkuInfo {
    static constexpr const char* kTypeName = "SkuInfo";
    std::string title;
    std::string price;
    std::string type;
    std::string description;
    std::string productId;
    // The underscores follow the kit's key. The member may be renamed freely, but the text in
    // fields() may not.
    std::string price_currency_code;
    int64_t price_amount_micros = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("title", s.title);
        v("price", s.price);
        v("type", s.type);
        v("description", s.description);
        v("productId", s.productId);
        v("price_currency_code", s.price_currency_code);
        v("price_amount_micros", s.price_amount_micros);
    }
};

// Each element is read through the fields() of its own record. A missing list and an empty one
// both end as an empty vector.
struct QueryInventoryResult {
    static constexpr const char* kTypeName = "QueryInventoryResult";
    std::vector<Purchase> purchases;
    std::vector<SkuInfo> skus;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("purchases", s.purchases);
        v("skus", s.skus);
    }
};

struct PlayerLevel {
    static constexpr const char* kTypeName = "PlayerLevel";
    int32_t level = 0;
    int64_t minExperiencePoints = 0;
    int64_t maxExperiencePoints = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("level", s.level);
        v("minExperiencePoints", s.minExperiencePoints);
        v("maxExperiencePoints", s.maxExperiencePoints);
    }
};

struct PlayerInfo {
    static constexpr const char* kTypeName = "PlayerInfo";
    std::string avatarUri;
    std::string avatarUrl;
    std::string avatarUriHiRes;
    std::string avatarUrlHiRes;
    std::string name;
    std::string playerId;
    std::string title;
    int64_t currentExperiencePoints = 0;
    int64_t lastLevelUpTimestamp = 0;
    // Optional, so a level that was not sent can be told from a PlayerLevel whose numbers are all
    // 0. Test it before use.
    std::optional<PlayerLevel> currentLevel;
    std::optional<PlayerLevel> nextLevel;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("avatarUri", s.avatarUri);
        v("avatarUrl", s.avatarUrl);
        v("avatarUriHiRes", s.avatarUriHiRes);
        v("avatarUrlHiRes", s.avatarUrlHiRes);
        v("name", s.name);
        v("playerId", s.playerId);
        v("title", s.title);
        v("currentExperiencePoints", s.currentExperiencePoints);
        v("lastLevelUpTimestamp", s.lastLevelUpTimestamp);
        v("currentLevel", s.currentLevel);
        v("nextLevel", s.nextLevel);
    }
};

struct QuestMilestone {
    static constexpr const char* kTypeName = "QuestMilestone";
    std::string questMilestoneId;
    std::string questId;
    std::string eventId;
    // Held as the bare number, unlike Purchase::purchaseState, so it needs no enum marker in
    // fields(). Use stateEnum() to compare it with the enumerators.
    int32_t state = 0;
    int64_t currentCount = 0;
    int64_t targetCount = 0;
    std::string rewardData;

    // A value outside the enumeration passes through unchanged.
    QuestMilestoneState stateEnum() const { return static_cast<QuestMilestoneState>(state); }

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("questMilestoneId", s.questMilestoneId);
        v("questId", s.questId);
        v("eventId", s.eventId);
        v("state", s.state);
        v("currentCount", s.currentCount);
        v("targetCount", s.targetCount);
        v("rewardData", s.rewardData);
    }
};

struct Quest {
    static constexpr const char* kTypeName = "Quest";
    std::string questId;
    std::string name;
    std::string questDescription;
    std::string iconUrl;
    std::string bannerUrl;
    // The initial 0 equals QuestState::Upcoming, so a missing key reads as an upcoming quest.
    int32_t state = 0;
    int64_t startTimestamp = 0;
    int64_t expirationTimestamp = 0;
    int64_t acceptedTimestamp = 0;
    // Empty when the kit sends no milestone or a null one.
    std::optional<QuestMilestone> currentMilestone;

    // A plain cast with no range check: 3 gives Completed, while 6 gives a value equal to no
    // enumerator, so a switch on the result needs a default case.
    QuestState stateEnum() const { return static_cast<QuestState>(state); }

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("questId", s.questId);
        v("name", s.name);
        v("questDescription", s.questDescription);
        v("iconUrl", s.iconUrl);
        v("bannerUrl", s.bannerUrl);
        v("state", s.state);
        v("startTimestamp", s.startTimestamp);
        v("expirationTimestamp", s.expirationTimestamp);
        v("acceptedTimestamp", s.acceptedTimestamp);
        v("currentMilestone", s.currentMilestone);
    }
};

// The members begin with capitals because the kit's keys for this record do. Keys are matched by
// letter case, so "id" would not fill ID.
struct GiftRequest {
    static constexpr const char* kTypeName = "GiftRequest";
    std::string ID;
    GiftRequestType Type = GiftRequestType::GIFT;
    std::string PayLoad;
    std::string SenderName;
    std::string SenderIconURI;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("ID", s.ID);
        v("Type", engine::as<engine::EnumNumber>(s.Type));
        v("PayLoad", s.PayLoad);
        v("SenderName", s.SenderName);
        v("SenderIconURI", s.SenderIconURI);
    }
};

// The time is kept as text here, unlike the int64_t timestamps of Quest, and must be converted
// before it is compared with them.
struct SnapshotMetadata {
    static constexpr const char* kTypeName = "SnapshotMetadata";
    std::string LastModifiedTimestamp;
    std::string Description;
    std::string Name;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("LastModifiedTimestamp", s.LastModifiedTimestamp);
        v("Description", s.Description);
        v("Name", s.Name);
    }
};

struct Snapshot {
    static constexpr const char* kTypeName = "Snapshot";
    // Empty when no metadata was sent, even if Data was filled, so the two must be tested apart.
    std::optional<SnapshotMetadata> Metadata;
    std::vector<uint8_t> Data;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("Metadata", s.Metadata);
        // JSON cannot hold raw bytes, so the text is Base64 and is decoded into Data: "AQID"
        // becomes the bytes 1, 2, 3.
        v("Data", engine::as<engine::Base64Bytes>(s.Data));
    }
};

// Reads a kit text into `out`. The text is checked whole first: on any fault `out` is left as it
// was and `error` says what was wrong. Supported: every record above and a list of GiftRequest.
template <class T>
bool TryFromJson(const std::string& text, T& out, std::string& error);
// The same, from an already parsed value.
template <class T>
bool TryFromJsonValue(const nlohmann::json& value, T& out, std::string& error);
// As TryFromJson, writing one warning line on failure.
template <class T>
bool FromJson(const std::string& text, T& out);

}  // namespace KestronaTools

// A specialisation has to stand in the namespace of its template, so these follow the closing
// brace of KestronaTools. The array size is written by hand: a new enumerator needs both an entry
// and a higher count. Too low a count does not compile, while too high a count adds a blank entry.
template <> struct EnumTraits<KestronaTools::PurchaseState> {
    static constexpr std::array<EnumEntry<KestronaTools::PurchaseState>, 3> entries{
        {{KestronaTools::PurchaseState::Purchased, "Purchased"},
         {KestronaTools::PurchaseState::Canceled, "Canceled"},
         {KestronaTools::PurchaseState::Refunded, "Refunded"}}};
};
template <> struct EnumTraits<KestronaTools::GiftRequestType> {
    static constexpr std::array<EnumEntry<KestronaTools::GiftRequestType>, 2> entries{
        {{KestronaTools::GiftRequestType::GIFT, "GIFT"}, {KestronaTools::GiftRequestType::WISH, "WISH"}}};
};
// Covers the numbers 0 to 5. A Quest::state outside them has no entry here, although stateEnum()
// still returns it.
template <> struct EnumTraits<KestronaTools::QuestState> {
    static constexpr std::array<EnumEntry<KestronaTools::QuestState>, 6> entries{
        {{KestronaTools::QuestState::Upcoming, "Upcoming"},
         {KestronaTools::QuestState::Open, "Open"},
         {KestronaTools::QuestState::Accepted, "Accepted"},
         {KestronaTools::QuestState::Completed, "Completed"},
         {KestronaTools::QuestState::Expired, "Expired"},
         {KestronaTools::QuestState::Failed, "Failed"}}};
};
template <> struct EnumTraits<KestronaTools::QuestMilestoneState> {
    static constexpr std::array<EnumEntry<KestronaTools::QuestMilestoneState>, 3> entries{
        {{KestronaTools::QuestMilestoneState::NotCompleted, "NotCompleted"},
         {KestronaTools::QuestMilestoneState::CompletedNotClaimed, "CompletedNotClaimed"},
         {KestronaTools::QuestMilestoneState::Claimed, "Claimed"}}};
};

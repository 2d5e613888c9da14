/*
 * Turns named text messages from the Android kit into class-wide events. awake() claims the single
 * receiver slot and binds the names in messages() to member handlers; a handler then passes its
 * text to one of the raise helpers, which converts it and raises the matching event. Text that
 * can't be converted is logged as a warning and raises nothing. The events, the receiver slot and
 * the object factory are static, so they outlive a receiver object until resetStatics() clears
 * them.
 */
#include "services/KestronaManager.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(KestronaManager);

engine::InstanceSlot<KestronaManager> KestronaManager::_instance;

namespace {
using Json = nlohmann::json;
using KestronaTools::GiftRequest;
using KestronaTools::Purchase;
using KestronaTools::QueryInventoryResult;
using KestronaTools::Quest;
using KestronaTools::QuestMilestone;
using KestronaTools::Snapshot;
using KestronaTools::SnapshotMetadata;

// Holds the factory in a function-local static, so it is built on first use whatever the order of
// static initialisation. Callers get a reference: setObjectFactory() and resetStatics() write
// through it, instance() reads it.
KestronaManager::ObjectFactory& objectFactory() {
    static KestronaManager::ObjectFactory factory;
    return factory;
}

// A torn-down engine is a fresh process: no subscribers, no receiver.
const bool g_resetHooked = (engine::Engine::beforeReset().add([] { KestronaManager::resetStatics(); }), true);

// Returns void so that a handler can warn and leave in one statement, return dropped(...).
void dropped(const char* message, const std::string& reason) {
    engine::Debug::LogWarning(std::string("KestronaManager: ") + message + " dropped, " + reason);
}

// Signed 32-bit decimal: an optional sign and digits only.
std::optional<int32_t> parseInt32(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Catches the empty text as well as a lone "+" or "-", since no digits are left in either
    // case.
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The limit is one above the largest int32 because the sign isn't applied yet:
        // "-2147483648" must get through the loop. Checking after each digit also keeps v far from
        // overflowing 64 bits, however long the text is.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) v = -v;
    // Rejects 2147483648 without a minus sign, the one value the loop lets through that doesn't
    // fit.
    if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// The text form of a JSON value: a string's own characters, anything else as JSON.
std::string textForm(const Json& v) {
    // Taking the string without its quotes lets purchaseFailed() treat 7 and "7" alike; dump()
    // would give the second one with quotes, which parseInt32() refuses.
    if (v.is_string()) return v.get<std::string>();
    // The replace handler substitutes bytes that are not UTF-8; with the default handler dump()
    // would throw on them.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Purchase tokens and signatures prove a purchase; they stay out of the debug log.
std::string inventoryLogText(const std::string& text) {
    // The ordered variant keeps the keys in the order they arrived, so the masked log line still
    // reads like the message. With exceptions off, bad text comes back as a discarded value.
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    // Text that doesn't parse can't be masked field by field, so just its length is logged.
    if (j.is_discarded()) return "(unreadable, " + std::to_string(text.size()) + " characters)";
    bool changed = false;
    if (j.is_object()) {
        auto list = j.find("purchases");
        if (list != j.end() && list->is_array())
            for (auto& p : *list) {
                // Entries that are not objects have no named fields to mask; find() would have
                // nothing to look up.
                if (!p.is_object()) continue;
                for (const char* key : {"purchaseToken", "signature", "originalJson"}) {
                    auto f = p.find(key);
                    if (f == p.end()) continue;
                    *f = "[redacted]";
                    changed = true;
                }
            }
    }
    // Text with nothing masked is returned exactly as received, spacing included; otherwise the
    // changed document is written out compactly.
    return changed ? j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) : text;
}

// Passes the text on unconverted, so subscribers interpret it themselves.
template <class Ev>
void raiseText(Ev& ev, const std::string& text) {
    if (ev.empty()) return;
    ev.raise(text);
}

// Serves messages whose text is ignored: their arrival is the whole information.
template <class Ev>
void raiseNone(Ev& ev) {
    if (ev.empty()) return;
    ev.raise();
}

// Compares exactly and case-sensitively. With match "Success", the text "success" raises false, as
// does an empty text; there is no warning for an unexpected text.
template <class Ev>
void raiseTest(Ev& ev, const std::string& text, const char* match) {
    if (ev.empty()) return;
    ev.raise(text == match);
}

// Checks for subscribers before parsing, so a malformed number goes unreported while nobody
// listens. "-3" raises -3; "3.0" is dropped with a warning because of the dot.
template <class Ev>
void raiseInteger(Ev& ev, const char* message, const std::string& text) {
    if (ev.empty()) return;
    auto n = parseInt32(text);
    if (!n) return dropped(message, "not a 32-bit integer: \"" + text + "\"");
    ev.raise(*n);
}

// T can't be deduced from the arguments and must be named by the caller. The record is a fresh
// local filled by TryFromJson; on failure it is thrown away, so subscribers don't see a
// half-filled one.
template <class T, class Ev>
void raiseRecord(Ev& ev, const char* message, const std::string& text) {
    if (ev.empty()) return;
    T record{};
    std::string error;
    if (!KestronaTools::TryFromJson(text, record, error)) return dropped(message, "bad JSON: " + error);
    ev.raise(record);
}
}  // namespace

namespace kestrona_detail {
// Ignores the result on purpose of its callers: when instance() returns null, the subscription
// still goes ahead.
void ensureReceiver() { KestronaManager::instance(); }
}  // namespace kestrona_detail

// Returns the remembered receiver if there is one, else builds an object and gives it the
// component. Returns null after a std::runtime_error; exceptions of other types pass through to
// the caller.
KestronaManager* KestronaManager::instance() {
    if (KestronaManager* live = _instance.get()) return live;
    try {
        auto& factory = objectFactory();
        // An empty factory means the default object, created under the name the kit sends to.
        engine::GameObject* obj = factory ? factory() : engine::GameObject::create(kObjectName);
        if (!obj) throw std::runtime_error("no object");
        // The object may already carry the component, for example when a custom factory added it;
        // adding a second one would create a competing receiver.
        KestronaManager* made = obj->GetComponent<KestronaManager>();
        if (!made) made = obj->AddComponent<KestronaManager>();
        engine::DontDestroyOnLoad(obj);
        // awake() writes the same slot, so a receiver stored there in the meantime is kept and
        // returned instead of being overwritten.
        if (!_instance.peek()) _instance.set(made);
        return _instance.peek();
    } catch (const std::runtime_error&) {
        engine::Debug::Log("This should not happen");
        return nullptr;
    }
}

// Takes effect the next time instance() has to build an object; a receiver already in the slot
// stays as it is.
void KestronaManager::setObjectFactory(ObjectFactory factory) { objectFactory() = std::move(factory); }

// Forgets the receiver without destroying its object. The events are listed by hand, so a new
// event must be added here too, or its subscribers would carry over into the next engine run.
void KestronaManager::resetStatics() {
    _instance.clear();
    objectFactory() = nullptr;
    pushNotificationReceivedEvent.clear();
    pushRegistrationCompleteEvent.clear();
    googleAppInvitationFinishedEvent.clear();
    mailStatusChangedEvent.clear();
    connectivityChangedEvent.clear();
    questClaimedRewardsForQuestMilestoneEvent.clear();
    userSignedOutEvent.clear();
    questListLauncherAcceptedQuestEvent.clear();
    questCompletedEvent.clear();
    requestReceivedEvent.clear();
    giftsLoadedEvent.clear();
    authenticationFailedEvent.clear();
    authenticationSucceededEvent.clear();
    revealAchievementSucceededEvent.clear();
    revealAchievementFailedEvent.clear();
    unlockAchievementSucceededEvent.clear();
    unlockAchievementFailedEvent.clear();
    incrementAchievementSucceededEvent.clear();
    incrementAchievementFailedEvent.clear();
    submitScoreFailedEvent.clear();
    submitScoreSucceededEvent.clear();
    billingSupportedEvent.clear();
    billingNotSupportedEvent.clear();
    queryInventorySucceededEvent.clear();
    queryInventoryFailedEvent.clear();
    purchaseSucceededEvent.clear();
    purchaseFailedEvent.clear();
    consumePurchaseSucceededEvent.clear();
    consumePurchaseFailedEvent.clear();
    snapshotListUserRequestedNewSnapshotEvent.clear();
    snapshotListCanceledEvent.clear();
    snapshotListUserSelectedSnapshotEvent.clear();
    loadSnapshotSucceededEvent.clear();
    loadSnapshotFailedEvent.clear();
    mediationInterstitialLoadedEvent.clear();
    mediationInterstitialFailedEvent.clear();
    mediationInterstitialClickedEvent.clear();
    mediationBannerLoadedEvent.clear();
    mediationRewardedCompleteEvent.clear();
    mediationRewardedClosedEvent.clear();
    mediationRewardedLoadedEvent.clear();
}

// Claims the slot first and binds the messages last. If instance() has already stored this same
// component, held equals this and the setup simply continues.
void KestronaManager::awake() {
    // One receiver per process; a later copy (a scene that holds one, loaded again) goes away.
    if (KestronaManager* held = _instance.peek(); held && held != this) {
        engine::Destroy(gameObject());
        // Leaving here means the copy binds no messages and leaves the slot with the first
        // receiver.
        return;
    }
    _instance.set(this);
    engine::DontDestroyOnLoad(gameObject());
    // The lambda copies the member pointer out of the table entry and keeps this, so one generic
    // callback serves each name. Adding a message takes a table entry, not another line here.
    for (const MessageEntry& m : messages())
        onMessage(m.name, [this, handler = m.handler](const std::string& text) { (this->*handler)(text); });
}

// The names are matched against what the kit sends, so renaming a handler must not change its
// string. The size 41 is also fixed in the header and both must grow together: with too few
// entries the array still compiles, but its tail holds null names and null handlers that awake()
// would bind.
const std::array<KestronaManager::MessageEntry, 41>& KestronaManager::messages() {
    static const std::array<MessageEntry, 41> table{{
        {"pushNotificationReceived", &KestronaManager::pushNotificationReceived},
        {"pushRegistrationComplete", &KestronaManager::pushRegistrationComplete},
        {"googleAppInvitationFinished", &KestronaManager::googleAppInvitationFinished},
        {"mailStatus", &KestronaManager::mailStatus},
        {"connectivityChanged", &KestronaManager::connectivityChanged},
        {"questListLauncherClaimedRewardsForQuestMilestone",
         &KestronaManager::questListLauncherClaimedRewardsForQuestMilestone},
        {"userSignedOut", &KestronaManager::userSignedOut},
        {"questListLauncherAcceptedQuest", &KestronaManager::questListLauncherAcceptedQuest},
        {"questCompleted", &KestronaManager::questCompleted},
        {"requestReceived", &KestronaManager::requestReceived},
        {"giftsLoaded", &KestronaManager::giftsLoaded},
        {"authenticationFailed", &KestronaManager::authenticationFailed},
        {"authenticationSucceeded", &KestronaManager::authenticationSucceeded},
        {"revealAchievementSucceeded", &KestronaManager::revealAchievementSucceeded},
        {"revealAchievementFailed", &KestronaManager::revealAchievementFailed},
        {"unlockAchievementSucceeded", &KestronaManager::unlockAchievementSucceeded},
        {"unlockAchievementFailed", &KestronaManager::unlockAchievementFailed},
        {"incrementAchievementSucceeded", &KestronaManager::incrementAchievementSucceeded},
        {"incrementAchievementFailed", &KestronaManager::incrementAchievementFailed},
        {"submitScoreFailed", &KestronaManager::submitScoreFailed},
        {"submitScoreSucceeded", &KestronaManager::submitScoreSucceeded},
        {"billingSupported", &KestronaManager::billingSupported},
        {"billingNotSupported", &KestronaManager::billingNotSupported},
        {"queryInventorySucceeded", &KestronaManager::queryInventorySucceeded},
        {"queryInventoryFailed", &KestronaManager::queryInventoryFailed},
        {"purchaseSucceeded", &KestronaManager::purchaseSucceeded},
        {"purchaseFailed", &KestronaManager::purchaseFailed},
        {"consumePurchaseSucceeded", &KestronaManager::consumePurchaseSucceeded},
        {"consumePurchaseFailed", &KestronaManager::consumePurchaseFailed},
        {"snapshotListUserRequestedNewSnapshot", &KestronaManager::snapshotListUserRequestedNewSnapshot},
        {"snapshotListCanceled", &KestronaManager::snapshotListCanceled},
        {"snapshotListUserSelectedSnapshot", &KestronaManager::snapshotListUserSelectedSnapshot},
        {"loadSnapshotSucceeded", &KestronaManager::loadSnapshotSucceeded},
        {"loadSnapshotFailed", &KestronaManager::loadSnapshotFailed},
        {"mediationInterstitialLoaded", &KestronaManager::mediationInterstitialLoaded},
        {"mediationInterstitialFailed", &KestronaManager::mediationInterstitialFailed},
        {"mediationInterstitialClicked", &KestronaManager::mediationInterstitialClicked},
        {"mediationBannerLoaded", &KestronaManager::mediationBannerLoaded},
        {"mediationRewardedComplete", &KestronaManager::mediationRewardedComplete},
        {"mediationRewardedClosed", &KestronaManager::mediationRewardedClosed},
        {"mediationRewardedLoaded", &KestronaManager::mediationRewardedLoaded},
    }};
    return table;
}

// The JSON is handed over unparsed, unlike in the quest and purchase handlers, so malformed text
// reaches subscribers too.
void KestronaManager::pushNotificationReceived(const std::string& jsonData) {
    raiseText(pushNotificationReceivedEvent, jsonData);
}
void KestronaManager::pushRegistrationComplete(const std::string& token) {
    raiseText(pushRegistrationCompleteEvent, token);
}
void KestronaManager::googleAppInvitationFinished(const std::string& ids) {
    raiseText(googleAppInvitationFinishedEvent, ids);
}
// Subscribers get true for the exact text "Success" and false for anything else.
void KestronaManager::mailStatus(const std::string& success) { raiseTest(mailStatusChangedEvent, success, "Success"); }
void KestronaManager::connectivityChanged(const std::string& connected) {
    raiseTest(connectivityChangedEvent, connected, "1");
}
// The message name is longer than the event's, and the warning uses the message name so it can be
// matched to what the kit sent.
void KestronaManager::questListLauncherClaimedRewardsForQuestMilestone(const std::string& json) {
    raiseRecord<QuestMilestone>(questClaimedRewardsForQuestMilestoneEvent,
                                "questListLauncherClaimedRewardsForQuestMilestone", json);
}
void KestronaManager::userSignedOut(const std::string&) { raiseNone(userSignedOutEvent); }
void KestronaManager::questListLauncherAcceptedQuest(const std::string& json) {
    raiseRecord<Quest>(questListLauncherAcceptedQuestEvent, "questListLauncherAcceptedQuest", json);
}
void KestronaManager::questCompleted(const std::string& json) {
    raiseRecord<Quest>(questCompletedEvent, "questCompleted", json);
}
void KestronaManager::requestReceived(const std::string&) { raiseNone(requestReceivedEvent); }
// The list is decoded as one record: if TryFromJson rejects it, no gift is reported at all.
void KestronaManager::giftsLoaded(const std::string& jsonArray) {
    raiseRecord<std::vector<GiftRequest>>(giftsLoadedEvent, "giftsLoaded", jsonArray);
}
// The text must be a decimal code: "4" raises 4, while a worded error is dropped.
void KestronaManager::authenticationFailed(const std::string& error) {
    raiseInteger(authenticationFailedEvent, "authenticationFailed", error);
}
void KestronaManager::authenticationSucceeded(const std::string& playerID) {
    raiseText(authenticationSucceededEvent, playerID);
}
void KestronaManager::revealAchievementSucceeded(const std::string& achievementId) {
    raiseText(revealAchievementSucceededEvent, achievementId);
}
void KestronaManager::revealAchievementFailed(const std::string& achievementId) {
    raiseText(revealAchievementFailedEvent, achievementId);
}
void KestronaManager::unlockAchievementSucceeded(const std::string& achievementId) {
    raiseText(unlockAchievementSucceededEvent, achievementId);
}
void KestronaManager::unlockAchievementFailed(const std::string& achievementId) {
    raiseText(unlockAchievementFailedEvent, achievementId);
}
void KestronaManager::incrementAchievementSucceeded(const std::string& achievementId) {
    raiseText(incrementAchievementSucceededEvent, achievementId);
}
void KestronaManager::incrementAchievementFailed(const std::string& achievementId) {
    raiseText(incrementAchievementFailedEvent, achievementId);
}
void KestronaManager::submitScoreFailed(const std::string& errorCode) {
    raiseInteger(submitScoreFailedEvent, "submitScoreFailed", errorCode);
}
void KestronaManager::submitScoreSucceeded(const std::string&) { raiseNone(submitScoreSucceededEvent); }
void KestronaManager::billingSupported(const std::string&) { raiseNone(billingSupportedEvent); }
void KestronaManager::billingNotSupported(const std::string& error) { raiseText(billingNotSupportedEvent, error); }

// Doesn't go through raiseRecord() because the event takes two lists rather than one record, and
// because the reply is logged.
void KestronaManager::queryInventorySucceeded(const std::string& json) {
    if (queryInventorySucceededEvent.empty()) return;
    // Logged before decoding, so a reply that TryFromJson refuses can still be seen in the log,
    // with its sensitive purchase fields masked.
    engine::Debug::Log("JSON: " + inventoryLogText(json));
    QueryInventoryResult result;
    std::string error;
    if (!KestronaTools::TryFromJson(json, result, error))
        return dropped("queryInventorySucceeded", "bad JSON: " + error);
    queryInventorySucceededEvent.raise(result.purchases, result.skus);
}

void KestronaManager::queryInventoryFailed(const std::string& error) { raiseText(queryInventoryFailedEvent, error); }
void KestronaManager::purchaseSucceeded(const std::string& json) {
    raiseRecord<Purchase>(purchaseSucceededEvent, "purchaseSucceeded", json);
}

// Picks two fields out of the JSON by hand instead of decoding a record.
// {"result":"Canceled","response":"1"} raises ("Canceled", 1); if either field is unusable the
// event is dropped whole.
void KestronaManager::purchaseFailed(const std::string& json) {
    if (purchaseFailedEvent.empty()) return;
    Json j = Json::parse(json, nullptr, false);
    // Also turns away valid JSON that is not an object, such as an array or a bare number, before
    // the fields are looked up.
    if (j.is_discarded() || !j.is_object()) return dropped("purchaseFailed", "not a JSON object");
    auto result = j.find("result");
    auto response = j.find("response");
    // A null counts as missing; otherwise textForm() would hand subscribers the word "null".
    if (result == j.end() || result->is_null()) return dropped("purchaseFailed", "no \"result\"");
    if (response == j.end() || response->is_null()) return dropped("purchaseFailed", "no \"response\"");
    std::string responseText = textForm(*response);
    auto errorcode = parseInt32(responseText);
    // A fraction such as 3.5 or a value such as true ends here, because its text isn't made of
    // digits alone.
    if (!errorcode) return dropped("purchaseFailed", "\"response\" is not a 32-bit integer: " + responseText);
    // A "result" that is not a string still goes out, as its JSON text.
    purchaseFailedEvent.raise(textForm(*result), *errorcode);
}

void KestronaManager::consumePurchaseSucceeded(const std::string& json) {
    raiseRecord<Purchase>(consumePurchaseSucceededEvent, "consumePurchaseSucceeded", json);
}
void KestronaManager::consumePurchaseFailed(const std::string& error) {
    raiseText(consumePurchaseFailedEvent, error);
}
void KestronaManager::snapshotListUserRequestedNewSnapshot(const std::string&) {
    raiseNone(snapshotListUserRequestedNewSnapshotEvent);
}
void KestronaManager::snapshotListCanceled(const std::string&) { raiseNone(snapshotListCanceledEvent); }
void KestronaManager::snapshotListUserSelectedSnapshot(const std::string& jsonData) {
    raiseRecord<SnapshotMetadata>(snapshotListUserSelectedSnapshotEvent, "snapshotListUserSelectedSnapshot", jsonData);
}
void KestronaManager::loadSnapshotSucceeded(const std::string& jsonData) {
    raiseRecord<Snapshot>(loadSnapshotSucceededEvent, "loadSnapshotSucceeded", jsonData);
}
// Despite the parameter's name the code is not parsed: subscribers get the text, unlike with
// submitScoreFailed().
void KestronaManager::loadSnapshotFailed(const std::string& errorCode) {
    raiseText(loadSnapshotFailedEvent, errorCode);
}
void KestronaManager::mediationInterstitialLoaded(const std::string&) { raiseNone(mediationInterstitialLoadedEvent); }
// The message text is discarded, so subscribers learn that loading failed but not why.
void KestronaManager::mediationInterstitialFailed(const std::string&) { raiseNone(mediationInterstitialFailedEvent); }
void KestronaManager::mediationInterstitialClicked(const std::string& networkName) {
    raiseText(mediationInterstitialClickedEvent, networkName);
}
void KestronaManager::mediationBannerLoaded(const std::string&) { raiseNone(mediationBannerLoadedEvent); }
void KestronaManager::mediationRewardedComplete(const std::string& reward) {
    raiseText(mediationRewardedCompleteEvent, reward);
}
void KestronaManager::mediationRewardedClosed(const std::string&) { raiseNone(mediationRewardedClosedEvent); }
// Empty, yet needed by messages(), which binds the kit's name to this member.
void KestronaManager::mediationRewardedLoaded(const std::string&) {}

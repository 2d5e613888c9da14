/*
 * Implements the static wrapper classes through which the game addresses the kit, noting each
 * attempted call in a log instead of carrying it out. A wrapper gets its NoClass handle from a
 * set-up helper on first use, and the handle's perform() adds a KitCall to KitCallLog. IAB,
 * Mediation and PGS make calls only while Platform::isAndroid() is true, so the platform must be
 * set before their first use; Analytics does not ask. Purchase results travel the other way, from
 * KestronaManager events to the stored completion handler. The shared state sits in function-local
 * statics, which resetStatics() returns to their starting values, apart from the handle counter.
 */
#include "services/KestronaTools.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "services/KestronaManager.h"

namespace KestronaTools {

VANTORIA_REGISTER_COMPONENT(ImmersiveModeEnabler);

// Unset and empty are different states, but isMethodAvailable() answers false for both.
std::optional<std::vector<std::string>> Sharing::availableMethods;
bool ImmersiveModeEnabler::created = false;

namespace {
// The deque is trimmed to kCapacity, while total goes on counting, so the two differ once the log
// has overflowed.
struct CallLogState {
    std::deque<KitCall> calls;
    size_t total = 0;
};
// A function-local static is built at its first use, so code that runs during the start-up of
// another file still finds a finished log.
CallLogState& callLog() {
    static CallLogState s;
    return s;
}

// Starts as false, so the calls meant for Android stay silent until setAndroid(true).
bool& androidFlag() {
    static bool android = false;
    return android;
}

// Left alone by resetStatics(), so handle ids are not used again after a reset.
uint64_t& handleCounter() {
    static uint64_t n = 0;
    return n;
}

// Static state of the wrapper classes, each made at its class's first use.
struct WrapperState {
    // Each flag belongs with the handle below it. The handle is optional because making one draws
    // a number from handleCounter(), which must wait until the class is first used.
    bool analyticsSetUp = false;
    std::optional<NoClass> analyticsPlugin;
    bool iabSetUp = false;
    std::optional<NoClass> iabPlugin;
    IAB::purchaseCompletionEventDelegate purchaseCompletion;
    bool mediationSetUp = false;
    std::optional<NoClass> mediationPlugin;
    bool pgsSetUp = false;
    std::optional<NoClass> pgsPlugin;
};
WrapperState& state() {
    static WrapperState s;
    return s;
}

const std::string kDefaultVibrationClass = "com.kestrona.tools.Vibration";
// The class name and factory can be replaced through Vibration's setters; assigning a fresh
// VibrationState brings back the default name and no factory.
struct VibrationState {
    std::string className = kDefaultVibrationClass;
    Vibration::BridgeFactory factory;
};
VibrationState& vibration() {
    static VibrationState s;
    return s;
}

// The constant exists for its initialiser, which adds the reset hook as the program loads; the
// comma expression then yields true.
const bool g_resetHooked = (engine::Engine::beforeReset().add([] { resetStatics(); }), true);

// Picks the overload for the type held in the variant. A new kind of KitValue should get its own
// overload, or an implicit conversion may send it to an unsuitable one.
std::string valueText(const KitValue& v) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t n) const { return std::to_string(n); }
        std::string operator()(int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const {
            char buf[64];
            // Without a precision, to_chars writes the shortest text that reads back to the same
            // double, whatever the locale: 0.1 gives "0.1". It adds no terminating null, so the
            // string is built up to r.ptr.
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        std::string operator()(const std::vector<uint8_t>& bytes) const { return engine::Base64::encode(bytes); }
        std::string operator()(const std::vector<std::string>& list) const {
            // Writes the list on one line, such as ["a","b"]. The replace handler puts a
            // substitute character for invalid UTF-8, where the default handler would throw.
            return nlohmann::json(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        std::string operator()(const KitObject& o) const { return o.label; }
        std::string operator()(const KitRunnable&) const { return "runnable"; }
    };
    return std::visit(Visitor{}, v);
}

// Common end of the purchase handlers below. The stored handler is not cleared, so it stays in
// place for later results until another replaces it or the statics are reset.
void completePurchase(bool success, const std::optional<std::string>& message) {
    // A copy, so a completion that starts the next purchase can replace the stored one safely.
    auto handler = state().purchaseCompletion;
    if (handler) handler(success, message);
}

void onPurchaseSucceeded(const Purchase& purchase) {
    // Anything not marked non-consumable is consumed first; the consume result completes it.
    if (purchase.developerPayload != IAB::NON_CONSUMABLE_PAYLOAD) {
        // Nothing is completed here; onConsumeSucceeded or onConsumeFailed does that. Completing
        // now as well would report the same purchase twice.
        IAB::consumeProduct(purchase.productId);
        return;
    }
    completePurchase(true, std::nullopt);
}
// Only the text is passed on; the handler is not given the number.
void onPurchaseFailed(const std::string& error, int32_t) { completePurchase(false, error); }
void onConsumeSucceeded(const Purchase&) { completePurchase(true, std::nullopt); }
void onConsumeFailed(const std::string&) { completePurchase(false, std::nullopt); }

// Afterwards analyticsPlugin holds a handle, and resetStatics() clears the flag and the handle
// together. That is why the Analytics methods dereference it untested, but only after calling
// this.
void analyticsSetUp() {
    auto& s = state();
    if (s.analyticsSetUp) return;
    s.analyticsSetUp = true;
    s.analyticsPlugin.emplace("Analytics");
    s.analyticsPlugin->CallStatic("init");
}

// The handle is made on every platform, the event handlers are added on Android only. As the flag
// is set either way, a first use before setAndroid(true) leaves the handlers out until the statics
// are reset.
void iabSetUp() {
    auto& s = state();
    if (s.iabSetUp) return;
    s.iabSetUp = true;
    s.iabPlugin.emplace("IAB");
    if (!Platform::isAndroid()) return;
    // In place before the first purchase result can arrive.
    KestronaManager::purchaseSucceededEvent.add(onPurchaseSucceeded);
    KestronaManager::purchaseFailedEvent.add(onPurchaseFailed);
    KestronaManager::consumePurchaseSucceededEvent.add(onConsumeSucceeded);
    KestronaManager::consumePurchaseFailedEvent.add(onConsumeFailed);
}

// The IAB handle for a call that is made on Android only.
const NoClass* iabAndroid() {
    // The pointer leads into state() and ends with a reset, so callers use it at once and do not
    // keep it. Null tells them to skip the call.
    iabSetUp();
    auto& s = state();
    return Platform::isAndroid() && s.iabPlugin ? &*s.iabPlugin : nullptr;
}

// Unlike the IAB handle, this one is made on Android only. If the first use comes before
// setAndroid(true), the flag is already set and the result stays null until a reset.
const NoClass* mediationAndroid() {
    auto& s = state();
    if (!s.mediationSetUp) {
        s.mediationSetUp = true;
        if (Platform::isAndroid()) s.mediationPlugin.emplace("Mediation");
    }
    // The platform is asked again because it can be switched off after the handle was made.
    return Platform::isAndroid() && s.mediationPlugin ? &*s.mediationPlugin : nullptr;
}

// Works as mediationAndroid() does, with the same need to set the platform first.
const NoClass* pgsAndroid() {
    auto& s = state();
    if (!s.pgsSetUp) {
        s.pgsSetUp = true;
        if (Platform::isAndroid()) s.pgsPlugin.emplace("PGS");
    }
    return Platform::isAndroid() && s.pgsPlugin ? &*s.pgsPlugin : nullptr;
}

// Stands in when no bridge factory is set, so a vibration shows up in the same log as the other
// calls. It uses id 0, which no counted handle has, since the first NoClass gets 1.
class HeadlessBridge : public AndroidClassBridge {
public:
    explicit HeadlessBridge(std::string className) : className_(std::move(className)) {}
    void CallStatic(const std::string& method, const std::vector<KitValue>& args) override {
        KitCallLog::record(KitCall{className_, 0, true, method, args});
    }

private:
    std::string className_;
};
}  // namespace

// ---- call log, platform, handle

std::vector<std::string> KitCall::argumentTexts() const {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& a : args) out.push_back(valueText(a));
    return out;
}

// Joins the argument texts with commas: a PGS call with an event "e1" and 3 steps reads
// PGS.incrementEvent(e1, 3).
std::string KitCall::describe() const {
    std::string out = target + "." + method + "(";
    auto texts = argumentTexts();
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
    return out + ")";
}

void KitCallLog::record(KitCall call) {
    auto& s = callLog();
    // Added first and trimmed after, so the newest call is kept and the oldest goes. After
    // kCapacity + 3 calls, calls() holds the last kCapacity and total() gives kCapacity + 3.
    s.calls.push_back(std::move(call));
    if (s.calls.size() > kCapacity) s.calls.pop_front();
    ++s.total;
}
// Refers to the live log: the next recorded call or a clear() changes what the caller sees. Copy
// it to keep a fixed view.
const std::deque<KitCall>& KitCallLog::calls() { return callLog().calls; }
size_t KitCallLog::total() { return callLog().total; }
void KitCallLog::clear() {
    callLog().calls.clear();
    callLog().total = 0;
}

bool Platform::isAndroid() { return androidFlag(); }
void Platform::setAndroid(bool android) { androidFlag() = android; }

NoClass::NoClass(std::string label) : label_(std::move(label)), id_(++handleCounter()) {}

// Differs from CallStatic only in the flag noted with the call; both end in perform().
void NoClass::Call(const std::string& method, std::vector<KitValue> args) const { perform(false, method, std::move(args)); }
void NoClass::CallStatic(const std::string& method, std::vector<KitValue> args) const {
    perform(true, method, std::move(args));
}

void NoClass::perform(bool isStatic, const std::string& method, std::vector<KitValue>&& args) const {
    // The one call routine of this edition: nothing reaches a kit; the attempt is only noted.
    KitCallLog::record(KitCall{label_, id_, isStatic, method, std::move(args)});
}

uint64_t NoClass::handlesCreated() { return handleCounter(); }

// Replacing the whole state drops the set-up flags together with their handles, so each class sets
// itself up again at its next use. The purchase completion goes too, and the platform falls back
// to not Android.
void resetStatics() {
    state() = WrapperState{};
    vibration() = VibrationState{};
    Sharing::availableMethods.reset();
    ImmersiveModeEnabler::created = false;
    androidFlag() = false;
    KitCallLog::clear();
}

// ---- Analytics

std::optional<std::string> Analytics::AdvertisingID() {
    analyticsSetUp();
    auto& plugin = state().analyticsPlugin;
    // Replaces the handle with a new one, which takes a new id. On the first use two are made, one
    // for init and one for this query; later calls make one each. A reference to the earlier
    // NoClass itself would not survive this.
    plugin.emplace("Analytics");
    return plugin->CallStatic<std::optional<std::string>>("getAdvertisingIDIfReady");
}

bool Analytics::IsOnline() {
    analyticsSetUp();
    auto& plugin = state().analyticsPlugin;
    // A new handle for each query, as in AdvertisingID().
    plugin.emplace("Analytics");
    return plugin->CallStatic<bool>("isOnline");
}

void Analytics::LogScreen(const std::string& screenName) {
    analyticsSetUp();
    state().analyticsPlugin->CallStatic("logScreen", {screenName});
}

void Analytics::LogEvent(const std::string&, const std::string&, const std::string&) { analyticsSetUp(); }

void Analytics::CompletedLevel10() {
    analyticsSetUp();
    state().analyticsPlugin->CallStatic("completedLevel10");
}

void Analytics::CompletedLevel25() {
    analyticsSetUp();
    state().analyticsPlugin->CallStatic("completedLevel25");
}

void Analytics::LogItem(const std::string& orderID, const std::string& storeName, double revenue,
                        const std::string& currencyCode, const std::string& itemName, const std::string& sku) {
    analyticsSetUp();
    // The kit's method has another name than this one. Revenue is passed as a number and becomes
    // text only when the log is written out.
    state().analyticsPlugin->CallStatic("logTransaction", {orderID, storeName, revenue, currencyCode, itemName, sku});
}

// One setDimension call for each pair, in table order, then a single submit for all of them. Two
// pairs give three calls; an empty table still submits.
void Analytics::SetDimension(const std::vector<std::pair<std::string, std::string>>& table) {
    analyticsSetUp();
    const NoClass& plugin = *state().analyticsPlugin;
    for (const auto& [key, value] : table) plugin.CallStatic("setDimension", {key, value});
    plugin.CallStatic("submitDimension");
}

void Analytics::SetDimension(int32_t dimensionID, const std::string& dimensionValue) {
    analyticsSetUp();
    const NoClass& plugin = *state().analyticsPlugin;
    // The id travels as a number, where the table overload sends its key as text.
    plugin.CallStatic("setDimension", {dimensionID, dimensionValue});
    plugin.CallStatic("submitDimension");
}

// Sets up first, so the optional returned holds a handle even if nothing else in Analytics was
// used.
const std::optional<NoClass>& Analytics::pluginClass() {
    analyticsSetUp();
    return state().analyticsPlugin;
}

// ---- General

void General::setClipboard(const std::string&) {}
void General::enableIABLogs(bool) {}
void General::enableAppflyerLogs(bool) {}

// ---- IAB

void IAB::queryInventory(const std::vector<std::string>& skus) {
    // The braces make the whole list one argument, so it is logged as one JSON array and not as a
    // text per sku.
    if (const NoClass* plugin = iabAndroid()) plugin->Call("queryInventory", {skus});
}

void IAB::purchaseProduct(const std::string& productId, const std::string& developerPayload,
                          purchaseCompletionEventDelegate completionHandler) {
    // Runs off Android as well, and the handler below is stored there too, although no purchase
    // call is then made. On Android it puts the result handlers in place before the purchase is
    // asked for.
    iabSetUp();
    // A missing handler keeps the earlier one, which a later result then completes.
    if (completionHandler) state().purchaseCompletion = std::move(completionHandler);
    if (const NoClass* plugin = iabAndroid()) plugin->Call("purchaseProduct", {productId, developerPayload});
}

// Also reached from onPurchaseSucceeded(), so a purchase can put this call in the log without the
// game asking for it.
void IAB::consumeProduct(const std::string& sku) {
    if (const NoClass* plugin = iabAndroid()) plugin->Call("consumeProduct", {sku});
}

void IAB::consumeProducts(const std::vector<std::string>& skus) {
    if (const NoClass* plugin = iabAndroid()) plugin->Call("consumeProducts", {skus});
}

const std::optional<NoClass>& IAB::plugin() {
    iabSetUp();
    return state().iabPlugin;
}

// Looks only at the stored handler and sets nothing up. It stays true after a purchase has
// completed, so it does not tell whether one is under way.
bool IAB::hasPurchaseCompletion() { return static_cast<bool>(state().purchaseCompletion); }

// ---- Mediation

void Mediation::Init() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("init");
}
void Mediation::InitWithRewarded(const std::string& admobAppID, const std::string& rewardedPlacementID) {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("initWithRewarded", {admobAppID, rewardedPlacementID});
}
// The cast selects the int32_t overload, which makes the call; passing the enum on as it is would
// call this overload again.
void Mediation::CreateBanner(AdPlacement placement) {
    if (!mediationAndroid()) return;
    CreateBanner(static_cast<int32_t>(placement));
}
void Mediation::CreateBanner(int32_t placement) {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("displayBanner", {placement});
}
void Mediation::DestroyBanner() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("hideBanner");
}
float Mediation::GetBannerHeight() {
    const NoClass* p = mediationAndroid();
    // The answer is a whole number, widened to float for the caller; off Android the height is 0.
    return p ? static_cast<float>(p->CallStatic<int32_t>("getBannerHeight")) : 0.0f;
}
void Mediation::RequestInterstitial() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("requestInterstitial");
}
void Mediation::RequestRewarded() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("requestRewarded");
}
bool Mediation::IsRewardedReady() {
    const NoClass* p = mediationAndroid();
    return p ? p->CallStatic<bool>("rewardedLoaded") : false;
}
bool Mediation::IsInterstitialReady() {
    const NoClass* p = mediationAndroid();
    return p ? p->CallStatic<bool>("interstitialLoaded") : false;
}
std::optional<std::string> Mediation::LoadedInterstitialNetwork() {
    const NoClass* p = mediationAndroid();
    // Off Android the answer is an empty text and not nullopt, so a caller must test for empty as
    // well as for no value. The explicit type gives both branches the same one.
    return p ? p->CallStatic<std::optional<std::string>>("loadedNetwork") : std::optional<std::string>(std::string());
}
void Mediation::DisplayInterstitial() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("displayInterstitial");
}
void Mediation::DisplayRewarded() {
    if (const NoClass* p = mediationAndroid()) p->CallStatic("displayRewarded");
}

// ---- Notification

int32_t Notification::scheduleNotification(int64_t, const std::string&, const std::string&, const std::string&,
                                           const std::string&, int32_t) {
    return 0;
}
int32_t Notification::scheduleNotification(int64_t, const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string&, const std::string&, int32_t) {
    return 0;
}
void Notification::cancelNotification(int32_t) {}

// ---- PGS

bool PGS::IsSignedIn() {
    // PGS uses Call where Mediation uses CallStatic, so its entries are logged as calls on an
    // object.
    const NoClass* p = pgsAndroid();
    return p ? p->Call<bool>("isSignedIn") : false;
}
void PGS::SignIn() {
    if (const NoClass* p = pgsAndroid()) p->Call("signIn");
}
void PGS::SignOut() {
    if (const NoClass* p = pgsAndroid()) p->Call("signOut");
}

// Does not report failure: off Android, with no answer, or with a text that FromJson refuses, the
// caller gets a default record. Only the refused text leaves a warning, and FromJson then leaves
// info untouched.
PlayerInfo PGS::GetLocalPlayerInfo() {
    const NoClass* p = pgsAndroid();
    if (!p) return PlayerInfo{};
    auto text = p->Call<std::optional<std::string>>("getLocalPlayerInfo");
    PlayerInfo info;
    // An empty answer, or one that does not read, is the empty record.
    if (text && !text->empty()) FromJson(*text, info);
    return info;
}

void PGS::ShowAchievements() {
    if (const NoClass* p = pgsAndroid()) p->Call("showAchievements");
}
void PGS::RevealAchievement(const std::string& achievementId) {
    if (const NoClass* p = pgsAndroid()) p->Call("revealAchievement", {achievementId});
}
void PGS::UnlockAchievement(const std::string& achievementId, bool showsCompletionNotification) {
    if (const NoClass* p = pgsAndroid()) p->Call("unlockAchievement", {achievementId, showsCompletionNotification});
}
// The step count goes on as given, with no lower limit, unlike in IncrementEvent().
void PGS::IncrementAchievement(const std::string& achievementId, int32_t numSteps) {
    if (const NoClass* p = pgsAndroid()) p->Call("incrementAchievement", {achievementId, numSteps});
}
void PGS::ShowLeaderboard(const std::string& leaderboardId) {
    if (const NoClass* p = pgsAndroid()) p->Call("showLeaderboard", {leaderboardId});
}
void PGS::ShowLeaderboards() {
    if (const NoClass* p = pgsAndroid()) p->Call("showLeaderboards");
}
void PGS::SubmitScore(const std::string& leaderboardId, int64_t score, const std::string& scoreTag) {
    if (const NoClass* p = pgsAndroid()) p->Call("submitScore", {leaderboardId, score, scoreTag});
}
void PGS::IncrementEvent(const std::string& eventId, int32_t steps) {
    // Tested before pgsAndroid(), so 0 or -2 steps neither make the handle nor leave an entry in
    // the log.
    if (steps <= 0) return;
    if (const NoClass* p = pgsAndroid()) p->Call("incrementEvent", {eventId, steps});
}
void PGS::ShowStateChangedPopup(const std::string& questId) {
    if (const NoClass* p = pgsAndroid()) p->Call("showStateChangedPopup", {questId});
}
void PGS::ShowQuestList() {
    if (const NoClass* p = pgsAndroid()) p->Call("showQuestList");
}
void PGS::ClaimQuestMilestone(const std::string& questId, const std::string& questMilestoneId) {
    if (const NoClass* p = pgsAndroid()) p->Call("claimQuestMilestone", {questId, questMilestoneId});
}
// The icon bytes are copied into the argument list and stay in the log until the entry is dropped;
// argumentTexts() shows them as Base64.
void PGS::SendGift(const std::string& payload, const std::string& description, const std::vector<uint8_t>& iconPng) {
    if (const NoClass* p = pgsAndroid()) p->Call("sendGift", {payload, description, iconPng});
}
void PGS::SendWish(const std::string& payload, const std::string& description, const std::vector<uint8_t>& iconPng) {
    if (const NoClass* p = pgsAndroid()) p->Call("sendWish", {payload, description, iconPng});
}
void PGS::ShowGiftInbox() {
    if (const NoClass* p = pgsAndroid()) p->Call("showGiftInbox");
}

// Gives nullopt off Android, for a missing or empty answer, and for a text that does not read. A
// list, even an empty one, therefore means that the kit's answer was read.
std::optional<std::vector<GiftRequest>> PGS::GetLaunchGifts() {
    const NoClass* p = pgsAndroid();
    if (!p) return std::nullopt;
    auto text = p->Call<std::optional<std::string>>("getLaunchGifts");
    if (!text || text->empty()) return std::nullopt;
    std::vector<GiftRequest> gifts;
    if (!FromJson(*text, gifts)) return std::nullopt;
    return gifts;
}

void PGS::LoadGifts() {
    if (const NoClass* p = pgsAndroid()) p->Call("loadGifts");
}
void PGS::HandleGift(const std::string& giftID, bool isAccepted) {
    if (const NoClass* p = pgsAndroid()) p->Call("handleGift", {giftID, isAccepted});
}
void PGS::ShowSnapshotList(int32_t maxSavedGamesToShow, const std::string& title, bool allowAddButton,
                           bool allowDelete) {
    if (const NoClass* p = pgsAndroid())
        p->Call("showSnapshotList", {maxSavedGamesToShow, title, allowAddButton, allowDelete});
}
// The data goes as raw bytes; Base64 appears only when the log entry is turned into text.
void PGS::SaveSnapshot(const std::string& snapshotName, bool createIfMissing, const std::vector<uint8_t>& data,
                       const std::string& description) {
    if (const NoClass* p = pgsAndroid()) p->Call("saveSnapshot", {snapshotName, createIfMissing, data, description});
}
void PGS::LoadSnapshot(const std::string& snapshotName) {
    if (const NoClass* p = pgsAndroid()) p->Call("loadSnapshot", {snapshotName});
}
void PGS::DeleteSnapshot(const std::string& snapshotName) {
    if (const NoClass* p = pgsAndroid()) p->Call("deleteSnapshot", {snapshotName});
}

const std::optional<NoClass>& PGS::plugin() {
    // Called for its set-up alone. Off Android the optional returned can be empty, unlike the one
    // from IAB::plugin(), so test it first.
    pgsAndroid();
    return state().pgsPlugin;
}

// ---- Push, Sharing, Tools

void Push::init() {}

void Sharing::TwitterShare(const std::string&, const std::string&) {}
void Sharing::WhatsappShare(const std::string&) {}
void Sharing::Others(const std::string&) {}
void Sharing::LaunchApp(const std::string&) {}
bool Sharing::IsAppInstalled(const std::string&) { return false; }

// Compares by name: the enumerator's text must equal an entry of availableMethods exactly, letter
// case included.
bool Sharing::isMethodAvailable(SharingMethod method) {
    if (!availableMethods) return false;
    std::string name = enumName(method);
    for (const auto& m : *availableMethods)
        if (m == name) return true;
    return false;
}

bool Tools::isConnected() { return false; }
void Tools::enableConnectionMonitor() {}
void Tools::disableConnectionMonitor() {}

// ---- Vibration

void Vibration::Vibrate(int64_t pulses) {
    // Does not ask for the platform. A bridge is made for each call, so a changed class name or
    // factory takes effect at the next Vibrate().
    auto& v = vibration();
    std::unique_ptr<AndroidClassBridge> bridge =
        v.factory ? v.factory(v.className) : std::make_unique<HeadlessBridge>(v.className);
    // A factory may return null to decline, and the vibration is then dropped without a log entry.
    if (!bridge) return;
    // The bridge is released when this returns or throws.
    bridge->CallStatic("vibrate", {pulses});
}

const std::string& Vibration::className() { return vibration().className; }
void Vibration::setClassName(const std::string& name) { vibration().className = name; }
// An empty factory brings HeadlessBridge back.
void Vibration::setBridgeFactory(BridgeFactory factory) { vibration().factory = std::move(factory); }

// ---- ImmersiveModeEnabler

ImmersiveModeEnabler::ImmersiveModeEnabler() {
    // Both handles are made with the component, so each instance draws two ids from the counter,
    // even one that awake() then destroys.
    activity_.emplace("activity");
    kit_.emplace("ImmersiveModeEnabler");
}

// Keeps a single instance: the first marks its object to outlive scene changes and sets created,
// and any later one destroys its own object. The early return keeps a duplicate from being marked
// as well. Only resetStatics() clears created.
void ImmersiveModeEnabler::awake() {
    if (created) {
        engine::Destroy(gameObject());
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
    created = true;
}

void ImmersiveModeEnabler::onApplicationPause(bool pauseStatus) { paused_ = pauseStatus; }

void ImmersiveModeEnabler::OnApplicationFocus(bool hasFocus) {
    // Focus gained while still paused is ignored. If the focus event comes before the one that
    // ends the pause, nothing is sent until focus is gained again.
    if (!hasFocus || !kit_ || paused_) return;
    // The runnable captures copies and not this component, so it stays valid if it is run after
    // the component is gone.
    NoClass kit = *kit_;
    KitObject activity{activity_->label()};
    // Call() only records the runnable, so the inner ImmersiveModeFromCache call reaches the log
    // only if something runs it.
    activity_->Call("runOnUiThread",
                    {KitRunnable([kit, activity] { kit.CallStatic("ImmersiveModeFromCache", {activity}); })});
}

// Relies on the constructor having filled kit_ and activity_. The activity is passed as a
// KitObject carrying its label, which is also what the log shows.
void ImmersiveModeEnabler::PinThisApp() { kit_->CallStatic("EnableAppPin", {KitObject{activity_->label()}}); }
void ImmersiveModeEnabler::UnPinThisApp() { kit_->CallStatic("DisableAppPin", {KitObject{activity_->label()}}); }
void ImmersiveModeEnabler::HideNavigationBar() {}

}  // namespace KestronaTools

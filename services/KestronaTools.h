#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Object.h"
#include "services/KestronaRecords.h"

// The game's outgoing side of the maker's Android kit. In this edition every wrapper talks to the
// kit through a NoClass handle, which performs no call: wrappers answer false, 0 or nothing, and
// results arrive only as messages to KestronaManager.
namespace KestronaTools {

// A kit handle passed as an argument (the activity).
struct KitObject {
    std::string label;
    bool operator==(const KitObject&) const = default;
};
// Work handed to the Android side to run later.
using KitRunnable = std::function<void()>;

// One boxed argument of a kit call, of the widths the wrappers name.
using KitValue = std::variant<std::string, bool, int32_t, int64_t, double, std::vector<uint8_t>,
                              std::vector<std::string>, KitObject, KitRunnable>;

// What a wrapper would have sent to the kit.
struct KitCall {
    std::string target;  // the handle's owner: "PGS", "IAB", ... or the Android class
    uint64_t handle = 0;  // which handle instance; 0 for the Android bridge
    bool isStatic = false;
    std::string method;
    std::vector<KitValue> args;

    // Text forms: texts as they are, truth values "true"/"false", numbers in decimal,
    // bytes as Base64, text arrays as a JSON array, handles by label, runnables as "runnable".
    std::vector<std::string> argumentTexts() const;
    // "PGS.unlockAchievement(ach, true)"
    std::string describe() const;
};

// The attempted calls, oldest first, kept to the last kCapacity so a long run cannot grow it.
class KitCallLog {
public:
    static constexpr size_t kCapacity = 512;
    static void record(KitCall call);
    static const std::deque<KitCall>& calls();
    static size_t total();
    static void clear();
};

// Where the game runs. The headless build is not Android; tests may say otherwise.
class Platform {
public:
    static bool isAndroid();
    static void setAndroid(bool android);
};

// The kit handle of this edition: every call goes through one inert routine that records the
// attempt, performs nothing and answers the requested type's empty value.
class NoClass {
public:
    explicit NoClass(std::string label);

    const std::string& label() const { return label_; }
    uint64_t id() const { return id_; }

    void Call(const std::string& method, std::vector<KitValue> args = {}) const;
    void CallStatic(const std::string& method, std::vector<KitValue> args = {}) const;
    // R: bool, int32_t, float or std::optional<std::string> (text or record: nothing).
    template <class R>
    R Call(const std::string& method, std::vector<KitValue> args = {}) const {
        checkAnswerType<R>();
        perform(false, method, std::move(args));
        return R{};
    }
    template <class R>
    R CallStatic(const std::string& method, std::vector<KitValue> args = {}) const {
        checkAnswerType<R>();
        perform(true, method, std::move(args));
        return R{};
    }

    static uint64_t handlesCreated();

private:
    template <class R>
    static constexpr void checkAnswerType() {
        static_assert(std::is_same_v<R, bool> || std::is_same_v<R, int32_t> || std::is_same_v<R, float> ||
                          std::is_same_v<R, std::optional<std::string>>,
                      "kit answers are bool, int32_t, float or text");
    }
    void perform(bool isStatic, const std::string& method, std::vector<KitValue>&& args) const;

    std::string label_;
    uint64_t id_;
};

enum class AdPlacement : int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6
};
enum class SharingMethod : int32_t { TWITTER = 0, WHATSAPP = 1, OTHERS = 2 };

// Drops every wrapper's static state (handles, stored completion, set-up flags): a fresh process.
void resetStatics();

class Analytics {
public:
    static std::optional<std::string> AdvertisingID();
    static bool IsOnline();
    static void LogScreen(const std::string& screenName);
    static void LogEvent(const std::string& category, const std::string& action, const std::string& label);
    static void CompletedLevel10();
    static void CompletedLevel25();
    static void LogItem(const std::string& orderID, const std::string& storeName, double revenue,
                        const std::string& currencyCode, const std::string& itemName, const std::string& sku);
    // Entries in the table's own order.
    static void SetDimension(const std::vector<std::pair<std::string, std::string>>& table);
    static void SetDimension(int32_t dimensionID, const std::string& dimensionValue);

    static const std::optional<NoClass>& pluginClass();
};

class General {
public:
    static void setClipboard(const std::string& text);
    static void enableIABLogs(bool enabled);
    static void enableAppflyerLogs(bool enabled);
};

class IAB {
public:
    static constexpr const char* CONSUMABLE_PAYLOAD = "consume";
    static constexpr const char* NON_CONSUMABLE_PAYLOAD = "nonconsume";

    // (success, message); the message is nothing except for a failed purchase's error.
    using purchaseCompletionEventDelegate = std::function<void(bool, const std::optional<std::string>&)>;

    static void queryInventory(const std::vector<std::string>& skus);
    static void purchaseProduct(const std::string& productId, const std::string& developerPayload,
                                purchaseCompletionEventDelegate completionHandler);
    static void consumeProduct(const std::string& sku);
    static void consumeProducts(const std::vector<std::string>& skus);

    static const std::optional<NoClass>& plugin();
    static bool hasPurchaseCompletion();
};

class Mediation {
public:
    static void Init();
    static void InitWithRewarded(const std::string& admobAppID, const std::string& rewardedPlacementID);
    static void CreateBanner(AdPlacement placement);
    static void CreateBanner(int32_t placement);
    static void DestroyBanner();
    static float GetBannerHeight();
    static void RequestInterstitial();
    static void RequestRewarded();
    static bool IsRewardedReady();
    static bool IsInterstitialReady();
    // Empty text off Android; nothing from the kit on Android.
    static std::optional<std::string> LoadedInterstitialNetwork();
    static void DisplayInterstitial();
    static void DisplayRewarded();
};

class Notification {
public:
    static int32_t scheduleNotification(int64_t secondsFromNow, const std::string& title, const std::string& subtitle,
                                        const std::string& tickerText, const std::string& extraData,
                                        int32_t requestCode);
    static int32_t scheduleNotification(int64_t secondsFromNow, const std::string& title, const std::string& subtitle,
                                        const std::string& tickerText, const std::string& extraData,
                                        const std::string& smallIcon, const std::string& largeIcon,
                                        int32_t requestCode);
    static void cancelNotification(int32_t notificationId);
};

class PGS {
public:
    static bool IsSignedIn();
    static void SignIn();
    static void SignOut();
    static PlayerInfo GetLocalPlayerInfo();
    static void ShowAchievements();
    static void RevealAchievement(const std::string& achievementId);
    static void UnlockAchievement(const std::string& achievementId, bool showsCompletionNotification);
    static void IncrementAchievement(const std::string& achievementId, int32_t numSteps);
    static void ShowLeaderboard(const std::string& leaderboardId);
    static void ShowLeaderboards();
    static void SubmitScore(const std::string& leaderboardId, int64_t score, const std::string& scoreTag);
    static void IncrementEvent(const std::string& eventId, int32_t steps);
    static void ShowStateChangedPopup(const std::string& questId);
    static void ShowQuestList();
    static void ClaimQuestMilestone(const std::string& questId, const std::string& questMilestoneId);
    // The engine has no picture type; callers hand over the icon already encoded as PNG.
    static void SendGift(const std::string& payload, const std::string& description, const std::vector<uint8_t>& iconPng);
    static void SendWish(const std::string& payload, const std::string& description, const std::vector<uint8_t>& iconPng);
    static void ShowGiftInbox();
    // Nothing (no list) off Android and for an empty answer.
    static std::optional<std::vector<GiftRequest>> GetLaunchGifts();
    static void LoadGifts();
    static void HandleGift(const std::string& giftID, bool isAccepted);
    static void ShowSnapshotList(int32_t maxSavedGamesToShow, const std::string& title, bool allowAddButton,
                                 bool allowDelete);
    static void SaveSnapshot(const std::string& snapshotName, bool createIfMissing, const std::vector<uint8_t>& data,
                             const std::string& description);
    static void LoadSnapshot(const std::string& snapshotName);
    static void DeleteSnapshot(const std::string& snapshotName);

    static const std::optional<NoClass>& plugin();
};

class Push {
public:
    static void init();
};

class Sharing {
public:
    static void TwitterShare(const std::string& text, const std::string& url);
    static void WhatsappShare(const std::string& text);
    static void Others(const std::string& text);
    static void LaunchApp(const std::string& package);
    static bool IsAppInstalled(const std::string& package);
    static bool isMethodAvailable(SharingMethod method);

    // Nothing fills it, so it stays nothing.
    static std::optional<std::vector<std::string>> availableMethods;
};

class Tools {
public:
    static bool isConnected();
    static void enableConnectionMonitor();
    static void disableConnectionMonitor();
};

// The engine's bridge to one Java class on the Android side, open while the object lives.
class AndroidClassBridge {
public:
    virtual ~AndroidClassBridge() = default;
    virtual void CallStatic(const std::string& method, const std::vector<KitValue>& args) = 0;
};

class Vibration {
public:
    using BridgeFactory = std::function<std::unique_ptr<AndroidClassBridge>(const std::string& className)>;

    // Calls the Android side directly; a failure there reaches the caller after the bridge is released.
    static void Vibrate(int64_t pulses);

    // The kit's vibration class on the Android side (configuration).
    static const std::string& className();
    static void setClassName(const std::string& name);
    // The headless bridge records the call in KitCallLog; empty restores it.
    static void setBridgeFactory(BridgeFactory factory);
};

// Keeps the app in immersive mode on the Android side. No game code places it.
class ImmersiveModeEnabler : public engine::Component {
public:
    ImmersiveModeEnabler();

    static bool created;

    void awake() override;
    void onApplicationPause(bool pauseStatus) override;
    void OnApplicationFocus(bool hasFocus);
    void PinThisApp();
    void UnPinThisApp();
    void HideNavigationBar();

    bool paused() const { return paused_; }

private:
    std::optional<NoClass> activity_;
    std::optional<NoClass> kit_;
    bool paused_ = false;
};

}  // namespace KestronaTools

template <> struct EnumTraits<KestronaTools::AdPlacement> {
    static constexpr std::array<EnumEntry<KestronaTools::AdPlacement>, 7> entries{
        {{KestronaTools::AdPlacement::TopLeft, "TopLeft"},
         {KestronaTools::AdPlacement::TopCenter, "TopCenter"},
         {KestronaTools::AdPlacement::TopRight, "TopRight"},
         {KestronaTools::AdPlacement::Centered, "Centered"},
         {KestronaTools::AdPlacement::BottomLeft, "BottomLeft"},
         {KestronaTools::AdPlacement::BottomCenter, "BottomCenter"},
         {KestronaTools::AdPlacement::BottomRight, "BottomRight"}}};
};
template <> struct EnumTraits<KestronaTools::SharingMethod> {
    static constexpr std::array<EnumEntry<KestronaTools::SharingMethod>, 3> entries{
        {{KestronaTools::SharingMethod::TWITTER, "TWITTER"},
         {KestronaTools::SharingMethod::WHATSAPP, "WHATSAPP"},
         {KestronaTools::SharingMethod::OTHERS, "OTHERS"}}};
};

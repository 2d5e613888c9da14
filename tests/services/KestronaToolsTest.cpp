/*
 * Drives the static wrappers for games services, billing, ads, analytics, sharing, vibration and
 * immersive mode, and compares the kit calls they record with expected text. No real kit is behind
 * them: calls land in KitCallLog and return default values. Results that would come from the kit
 * are played by sending messages to the KestronaManager object, which raises events that billing
 * turns into a completion. Platform, handlers, handles and the log are shared static state, so
 * tests call Engine::reset between rounds and set Android before the wrappers that depend on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Object.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"

using namespace KestronaTools;

namespace {

// Renders the recorded calls in order as "Target.method(args)". Comparing the whole vector also
// catches extra, missing or reordered calls, which looking for a single entry would not.
std::vector<std::string> described() {
    std::vector<std::string> out;
    for (const auto& c : KitCallLog::calls()) out.push_back(c.describe());
    return out;
}

class KestronaToolsTest : public testsupport::EngineFixture {};

// One wrapper with sample arguments. The lambda checks the returned value itself, so the loops
// need to look only at the recorded calls.
struct WrapperCase {
    const char* name;
    std::function<void()> call;
    const char* onAndroid;  // the kit call that would be made there; nullptr: none
};

// Wrappers that make their kit call on Android only; off Android none of them reaches a handle.
const std::vector<WrapperCase>& androidOnlyCases() {
    // Built on first use and kept, so the returned reference stays valid. The expected texts show
    // how arguments are converted: the bytes 89 50 4E become Base64 "iVBO", an empty byte list
    // becomes empty text, and a list of product ids becomes a JSON array.
    // AdPlacement::BottomCenter is passed as the number 5.
    static const std::vector<WrapperCase> cases = {
        {"IsSignedIn", [] { EXPECT_FALSE(PGS::IsSignedIn()); }, "PGS.isSignedIn()"},
        {"SignIn", [] { PGS::SignIn(); }, "PGS.signIn()"},
        {"SignOut", [] { PGS::SignOut(); }, "PGS.signOut()"},
        {"GetLocalPlayerInfo",
         [] {
             // The lambda runs once off Android and once on it, so an empty record is expected
             // both when no call is made and when the call answers nothing.
             PlayerInfo info = PGS::GetLocalPlayerInfo();
             EXPECT_TRUE(info.name.empty());
             EXPECT_TRUE(info.playerId.empty());
             EXPECT_FALSE(info.currentLevel.has_value());
         },
         "PGS.getLocalPlayerInfo()"},
        {"ShowAchievements", [] { PGS::ShowAchievements(); }, "PGS.showAchievements()"},
        {"RevealAchievement", [] { PGS::RevealAchievement("a1"); }, "PGS.revealAchievement(a1)"},
        {"UnlockAchievement", [] { PGS::UnlockAchievement("a2", true); }, "PGS.unlockAchievement(a2, true)"},
        {"IncrementAchievement", [] { PGS::IncrementAchievement("a3", 4); }, "PGS.incrementAchievement(a3, 4)"},
        {"ShowLeaderboard", [] { PGS::ShowLeaderboard("lb"); }, "PGS.showLeaderboard(lb)"},
        {"ShowLeaderboards", [] { PGS::ShowLeaderboards(); }, "PGS.showLeaderboards()"},
        {"SubmitScore", [] { PGS::SubmitScore("lb", 9000000000LL, "tag"); }, "PGS.submitScore(lb, 9000000000, tag)"},
        {"IncrementEvent", [] { PGS::IncrementEvent("ev", 2); }, "PGS.incrementEvent(ev, 2)"},
        {"ShowStateChangedPopup", [] { PGS::ShowStateChangedPopup("q1"); }, "PGS.showStateChangedPopup(q1)"},
        {"ShowQuestList", [] { PGS::ShowQuestList(); }, "PGS.showQuestList()"},
        {"ClaimQuestMilestone", [] { PGS::ClaimQuestMilestone("q1", "m1"); }, "PGS.claimQuestMilestone(q1, m1)"},
        {"SendGift", [] { PGS::SendGift("p", "d", {0x89, 0x50, 0x4E}); }, "PGS.sendGift(p, d, iVBO)"},
        {"SendWish", [] { PGS::SendWish("p", "d", {}); }, "PGS.sendWish(p, d, )"},
        {"ShowGiftInbox", [] { PGS::ShowGiftInbox(); }, "PGS.showGiftInbox()"},
        {"GetLaunchGifts", [] { EXPECT_FALSE(PGS::GetLaunchGifts().has_value()); }, "PGS.getLaunchGifts()"},
        {"LoadGifts", [] { PGS::LoadGifts(); }, "PGS.loadGifts()"},
        {"HandleGift", [] { PGS::HandleGift("g1", false); }, "PGS.handleGift(g1, false)"},
        {"ShowSnapshotList", [] { PGS::ShowSnapshotList(5, "Vantoria2 Progress", true, false); },
         "PGS.showSnapshotList(5, Vantoria2 Progress, true, false)"},
        {"SaveSnapshot", [] { PGS::SaveSnapshot("File-1-2", true, {'h', 'i'}, "desc"); },
         "PGS.saveSnapshot(File-1-2, true, aGk=, desc)"},
        {"LoadSnapshot", [] { PGS::LoadSnapshot("File-1-2"); }, "PGS.loadSnapshot(File-1-2)"},
        {"DeleteSnapshot", [] { PGS::DeleteSnapshot("File-1-2"); }, "PGS.deleteSnapshot(File-1-2)"},
        {"queryInventory", [] { IAB::queryInventory({"sc002", "sc003"}); }, R"(IAB.queryInventory(["sc002","sc003"]))"},
        {"purchaseProduct", [] { IAB::purchaseProduct("sc002", "consume", nullptr); },
         "IAB.purchaseProduct(sc002, consume)"},
        {"consumeProduct", [] { IAB::consumeProduct("sc002"); }, "IAB.consumeProduct(sc002)"},
        {"consumeProducts", [] { IAB::consumeProducts({"sc004"}); }, R"(IAB.consumeProducts(["sc004"]))"},
        {"Mediation::Init", [] { Mediation::Init(); }, "Mediation.init()"},
        {"InitWithRewarded", [] { Mediation::InitWithRewarded("app", "place"); },
         "Mediation.initWithRewarded(app, place)"},
        {"CreateBanner(AdPlacement)", [] { Mediation::CreateBanner(AdPlacement::BottomCenter); },
         "Mediation.displayBanner(5)"},
        {"CreateBanner(int)", [] { Mediation::CreateBanner(2); }, "Mediation.displayBanner(2)"},
        {"DestroyBanner", [] { Mediation::DestroyBanner(); }, "Mediation.hideBanner()"},
        {"GetBannerHeight", [] { EXPECT_EQ(Mediation::GetBannerHeight(), 0.0f); }, "Mediation.getBannerHeight()"},
        {"RequestInterstitial", [] { Mediation::RequestInterstitial(); }, "Mediation.requestInterstitial()"},
        {"RequestRewarded", [] { Mediation::RequestRewarded(); }, "Mediation.requestRewarded()"},
        {"IsRewardedReady", [] { EXPECT_FALSE(Mediation::IsRewardedReady()); }, "Mediation.rewardedLoaded()"},
        {"IsInterstitialReady", [] { EXPECT_FALSE(Mediation::IsInterstitialReady()); },
         "Mediation.interstitialLoaded()"},
        {"LoadedInterstitialNetwork",
         [] {
             // The two platforms differ here: without a call the wrapper answers an empty string,
             // while on Android the inert call gives no value at all. Callers must handle both.
             auto network = Mediation::LoadedInterstitialNetwork();
             if (Platform::isAndroid()) EXPECT_FALSE(network.has_value());
             else EXPECT_EQ(network, std::optional<std::string>(""));
         },
         "Mediation.loadedNetwork()"},
        {"DisplayInterstitial", [] { Mediation::DisplayInterstitial(); }, "Mediation.displayInterstitial()"},
        {"DisplayRewarded", [] { Mediation::DisplayRewarded(); }, "Mediation.displayRewarded()"},
    };
    return cases;
}

TEST_F(KestronaToolsTest, AndroidOnlyWrappersMakeNoCallOffAndroidAndOneInertCallOnIt) {
    for (const auto& c : androidOnlyCases()) {
        SCOPED_TRACE(c.name);
        // Clears the calls of the previous row and puts the platform back to not Android, which
        // the next line confirms before the first half relies on it.
        engine::Engine::reset();
        ASSERT_FALSE(Platform::isAndroid());
        c.call();
        EXPECT_TRUE(described().empty());

        engine::Engine::reset();
        Platform::setAndroid(true);
        c.call();
        // The list must hold exactly this one entry, so a wrapper that also made a setup call
        // would fail.
        EXPECT_EQ(described(), std::vector<std::string>{c.onAndroid});
    }
}

// Wrappers with empty bodies: nothing is ever handed to a kit handle.
const std::vector<WrapperCase>& emptyBodyCases() {
    // The IncrementEvent rows are here because the wrapper skips the kit for zero and negative
    // amounts, while an amount of 2 makes a call in the table above. The lowest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int. Both scheduleNotification forms
    // answer 0, not the id 7 or 8 that was passed in.
    static const std::vector<WrapperCase> cases = {
        {"setClipboard", [] { General::setClipboard("x"); }, nullptr},
        {"enableIABLogs", [] { General::enableIABLogs(true); }, nullptr},
        {"enableAppflyerLogs", [] { General::enableAppflyerLogs(true); }, nullptr},
        {"scheduleNotification/6",
         [] { EXPECT_EQ(Notification::scheduleNotification(3600, "t", "s", "tick", "{}", 7), 0); }, nullptr},
        {"scheduleNotification/8",
         [] { EXPECT_EQ(Notification::scheduleNotification(86400, "t", "s", "tick", "{}", "small", "large", 8), 0); },
         nullptr},
        {"cancelNotification", [] { Notification::cancelNotification(0); }, nullptr},
        {"Push::init", [] { Push::init(); }, nullptr},
        {"TwitterShare", [] { Sharing::TwitterShare("t", "u"); }, nullptr},
        {"WhatsappShare", [] { Sharing::WhatsappShare("t"); }, nullptr},
        {"Others", [] { Sharing::Others("t"); }, nullptr},
        {"LaunchApp", [] { Sharing::LaunchApp("com.other"); }, nullptr},
        {"IsAppInstalled", [] { EXPECT_FALSE(Sharing::IsAppInstalled("com.other")); }, nullptr},
        {"isMethodAvailable",
         [] {
             // No method list has been set in this round, so the answer is false for each of the
             // three methods.
             for (auto m : {SharingMethod::TWITTER, SharingMethod::WHATSAPP, SharingMethod::OTHERS})
                 EXPECT_FALSE(Sharing::isMethodAvailable(m));
         },
         nullptr},
        {"isConnected", [] { EXPECT_FALSE(Tools::isConnected()); }, nullptr},
        {"enableConnectionMonitor", [] { Tools::enableConnectionMonitor(); }, nullptr},
        {"disableConnectionMonitor", [] { Tools::disableConnectionMonitor(); }, nullptr},
        {"IncrementEvent 0", [] { PGS::IncrementEvent("ev", 0); }, nullptr},
        {"IncrementEvent -1", [] { PGS::IncrementEvent("ev", -1); }, nullptr},
        {"IncrementEvent min", [] { PGS::IncrementEvent("ev", -2147483647 - 1); }, nullptr},
    };
    return cases;
}

TEST_F(KestronaToolsTest, EmptyWrappersAnswerTheirDefaultAndCallNothingOnAnyPlatform) {
    // Running the whole table on both platforms shows that the silence comes from the wrappers
    // themselves and not from a platform check.
    for (bool android : {false, true}) {
        for (const auto& c : emptyBodyCases()) {
            SCOPED_TRACE(std::string(c.name) + (android ? " on Android" : ""));
            engine::Engine::reset();
            Platform::setAndroid(android);
            c.call();
            EXPECT_TRUE(described().empty());
        }
    }
}

TEST_F(KestronaToolsTest, SharingAnswersFromItsMethodListWhenOneIsThere) {
    // The list holds method names as text, and the enumerator is matched by its name: WHATSAPP is
    // found and TWITTER is not.
    Sharing::availableMethods = std::vector<std::string>{"WHATSAPP"};
    EXPECT_TRUE(Sharing::isMethodAvailable(SharingMethod::WHATSAPP));
    EXPECT_FALSE(Sharing::isMethodAvailable(SharingMethod::TWITTER));
    // Reset removes the list itself rather than emptying it, and a missing list answers false
    // instead of failing.
    engine::Engine::reset();
    EXPECT_FALSE(Sharing::availableMethods.has_value());
    EXPECT_FALSE(Sharing::isMethodAvailable(SharingMethod::WHATSAPP));
}

TEST_F(KestronaToolsTest, AnalyticsSetsUpOnceAndCallsOnEveryPlatform) {
    for (bool android : {false, true}) {
        SCOPED_TRACE(android ? "Android" : "headless");
        engine::Engine::reset();
        Platform::setAndroid(android);
        // LogEvent leaves no entry of its own in the expected list, which goes from init straight
        // to logScreen.
        Analytics::LogEvent("menu", "open", "store");
        Analytics::LogScreen("garage");
        Analytics::CompletedLevel10();
        Analytics::CompletedLevel25();
        Analytics::LogItem("GPA.7", "google", 0.99, "USD", "Coins", "sc002");
        // "b" comes before "a" on purpose: the pairs must be sent in the order given, and a sorted
        // container would swap them. The whole batch is followed by one submitDimension, while the
        // single form below submits after its one value.
        Analytics::SetDimension({{"b", "2"}, {"a", "1"}});
        Analytics::SetDimension(3, "vip");
        EXPECT_EQ(described(), (std::vector<std::string>{
                                   "Analytics.init()",
                                   "Analytics.logScreen(garage)",
                                   "Analytics.completedLevel10()",
                                   "Analytics.completedLevel25()",
                                   "Analytics.logTransaction(GPA.7, google, 0.99, USD, Coins, sc002)",
                                   "Analytics.setDimension(b, 2)",
                                   "Analytics.setDimension(a, 1)",
                                   "Analytics.submitDimension()",
                                   "Analytics.setDimension(3, vip)",
                                   "Analytics.submitDimension()",
                               }));
        for (const auto& c : KitCallLog::calls()) EXPECT_TRUE(c.isStatic);
        // Entry 4 is logTransaction and entry 8 is setDimension(3, vip). The text form cannot tell
        // a number from a string with the same digits, so the stored types are checked separately:
        // the price as a double, the index as a 32-bit integer.
        const auto& args = KitCallLog::calls()[4].args;
        EXPECT_TRUE(std::holds_alternative<double>(args[2]));
        EXPECT_TRUE(std::holds_alternative<int32_t>(KitCallLog::calls()[8].args[0]));
    }
}

// The first analytics use runs init on one handle; AdvertisingID and IsOnline then each make a new
// handle and store it. LogScreen makes none and reuses the one left by IsOnline, so the order of
// these calls decides which handle is used.
TEST_F(KestronaToolsTest, AdvertisingIdAndIsOnlineReadThroughAFreshHandle) {
    EXPECT_FALSE(Analytics::AdvertisingID().has_value());
    EXPECT_FALSE(Analytics::IsOnline());
    Analytics::LogScreen("main");
    ASSERT_EQ(described(), (std::vector<std::string>{"Analytics.init()", "Analytics.getAdvertisingIDIfReady()",
                                                     "Analytics.isOnline()", "Analytics.logScreen(main)"}));
    const auto& calls = KitCallLog::calls();
    EXPECT_NE(calls[0].handle, calls[1].handle);
    EXPECT_NE(calls[1].handle, calls[2].handle);
    EXPECT_EQ(calls[2].handle, calls[3].handle) << "later calls use the handle stored last";
    EXPECT_EQ(Analytics::pluginClass()->id(), calls[3].handle);
}

// Uses the extremes of both integer widths, because a conversion through a narrower type or a
// double would change them.
TEST_F(KestronaToolsTest, ObjectCallsAndTypedArgumentsReachTheHandleInOrder) {
    Platform::setAndroid(true);
    PGS::SubmitScore("lb", -9223372036854775807LL - 1, "t");
    PGS::IncrementAchievement("a", 2147483647);
    ASSERT_EQ(KitCallLog::calls().size(), 2u);
    const KitCall& score = KitCallLog::calls()[0];
    EXPECT_FALSE(score.isStatic);
    EXPECT_EQ(score.target, "PGS");
    ASSERT_EQ(score.args.size(), 3u);
    // std::get throws when the argument is stored as another type, so this line checks the 64-bit
    // type as well as the value. The minimum is built by subtraction because its positive form
    // does not fit a signed 64-bit literal.
    EXPECT_EQ(std::get<int64_t>(score.args[1]), -9223372036854775807LL - 1);
    EXPECT_EQ(score.argumentTexts()[1], "-9223372036854775808");
    EXPECT_EQ(std::get<int32_t>(KitCallLog::calls()[1].args[1]), 2147483647);
    EXPECT_EQ(PGS::plugin()->id(), score.handle);
}

TEST_F(KestronaToolsTest, CallLogKeepsTheLatestCallsOnly) {
    NoClass handle("test");
    // Makes 88 calls more than the log can hold, numbered from 0. Calls 0 to 87 are pushed out, so
    // the oldest one left is m(88), while total() still counts the dropped ones.
    for (int i = 0; i < static_cast<int>(KitCallLog::kCapacity) + 88; ++i)
        handle.Call("m", {static_cast<int32_t>(i)});
    EXPECT_EQ(KitCallLog::calls().size(), KitCallLog::kCapacity);
    EXPECT_EQ(KitCallLog::total(), KitCallLog::kCapacity + 88);
    EXPECT_EQ(KitCallLog::calls().front().describe(), "test.m(88)");
    // With no kit to answer, a typed call returns the default of its type: 0, 0.0, false or no
    // value. These follow the checks above so that they cannot disturb the counts and the front
    // entry.
    EXPECT_EQ(handle.Call<int32_t>("count"), 0);
    EXPECT_EQ(handle.CallStatic<float>("height"), 0.0f);
    EXPECT_FALSE(handle.Call<bool>("ready"));
    EXPECT_FALSE(handle.CallStatic<std::optional<std::string>>("text").has_value());
}

// ---- billing completion

struct Completion {
    // Counts completions instead of only noting one, so that a result delivered twice or too early
    // is visible.
    int calls = 0;
    bool success = false;
    std::optional<std::string> message;
    IAB::purchaseCompletionEventDelegate handler() {
        // The lambda keeps a pointer to this object, and billing holds on to the lambda after the
        // purchase call returns. The Completion must therefore stay alive and in place for as long
        // as results may still arrive.
        return [this](bool ok, const std::optional<std::string>& m) {
            ++calls;
            success = ok;
            message = m;
        };
    }
};

// Plays the kit's side: results arrive as a named message with text, addressed to the receiver by
// its object name. Tests make a billing call on Android first, which subscribes the handlers these
// messages end up in.
bool kit(const std::string& message, const std::string& text) {
    return engine::SendMessage(KestronaManager::kObjectName, message, text);
}

// The completion handler is stored even off Android, but with no subscription to the four billing
// events nothing can ever call it.
TEST_F(KestronaToolsTest, OffAndroidNoBillingHandlerIsSubscribedAndNothingCompletes) {
    Completion done;
    IAB::purchaseProduct("sc002", IAB::CONSUMABLE_PAYLOAD, done.handler());
    EXPECT_TRUE(IAB::hasPurchaseCompletion());
    EXPECT_TRUE(KestronaManager::purchaseSucceededEvent.empty());
    EXPECT_TRUE(KestronaManager::purchaseFailedEvent.empty());
    EXPECT_TRUE(KestronaManager::consumePurchaseSucceededEvent.empty());
    EXPECT_TRUE(KestronaManager::consumePurchaseFailedEvent.empty());
    EXPECT_TRUE(described().empty());
    EXPECT_EQ(done.calls, 0);
}

struct PayloadCase {
    const char* payload;
    bool consumedFirst;
};
// Only the exact text "nonconsume" skips the consume step. A capital letter, a trailing space or
// an empty payload all count as consumable.
constexpr PayloadCase kPayloads[] = {
    {"consume", true}, {"", true}, {"Nonconsume", true}, {"nonconsume ", true}, {"nonconsume", false},
};

TEST_F(KestronaToolsTest, PurchaseIsConsumedFirstUnlessMarkedNonConsumable) {
    for (const auto& c : kPayloads) {
        SCOPED_TRACE(std::string("payload \"") + c.payload + "\"");
        // Besides clearing the log, this drops the handler of the previous round, whose Completion
        // was destroyed at the end of that loop pass.
        engine::Engine::reset();
        Platform::setAndroid(true);
        Completion done;
        IAB::purchaseProduct("sc003", c.payload, done.handler());
        // Removes the purchaseProduct entry, so that what is recorded from here on was caused by
        // the result message alone.
        KitCallLog::clear();

        nlohmann::json purchase = {{"productId", "sc003"}, {"developerPayload", c.payload}};
        ASSERT_TRUE(kit("purchaseSucceeded", purchase.dump()));
        if (c.consumedFirst) {
            EXPECT_EQ(described(), std::vector<std::string>{"IAB.consumeProduct(sc003)"});
            // A consumable purchase is not complete when it succeeds, only when the consume result
            // comes back. Completing here would report success for an item that may still fail to
            // be consumed.
            EXPECT_EQ(done.calls, 0);
            kit("consumePurchaseSucceeded", purchase.dump());
        } else {
            EXPECT_TRUE(described().empty());
        }
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(done.success);
        // Success carries no message, whether it came directly or by way of the consume step.
        EXPECT_FALSE(done.message.has_value());
    }
}

TEST_F(KestronaToolsTest, FailuresCompleteWithFalseAndOnlyAPurchaseErrorIsPassedOn) {
    Platform::setAndroid(true);
    Completion done;
    IAB::purchaseProduct("sc006", IAB::CONSUMABLE_PAYLOAD, done.handler());
    kit("purchaseFailed", R"({"result":"User canceled","response":1})");
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.success);
    EXPECT_EQ(done.message, std::optional<std::string>("User canceled"));

    // No new purchase was started, yet the stored handler runs again. The kit's text "Item not
    // owned" is dropped, so a consume failure reaches the caller as false without a reason.
    kit("consumePurchaseFailed", "Item not owned");
    EXPECT_EQ(done.calls, 2);
    EXPECT_FALSE(done.success);
    EXPECT_FALSE(done.message.has_value());

    // The response must be a number. When the failure cannot be read no event reaches billing, so
    // the handler is not called and the count stays at 2.
    kit("purchaseFailed", R"({"result":"x","response":"not a number"})");
    EXPECT_EQ(done.calls, 2) << "an unreadable failure completes nothing";
}

TEST_F(KestronaToolsTest, NullHandlerKeepsTheEarlierOneForLaterResults) {
    Platform::setAndroid(true);
    Completion first;
    Completion second;
    IAB::purchaseProduct("sc007", IAB::NON_CONSUMABLE_PAYLOAD, first.handler());
    // Passing null does not clear the stored handler, so the result for sc008 is delivered to the
    // handler given with sc007.
    IAB::purchaseProduct("sc008", IAB::NON_CONSUMABLE_PAYLOAD, nullptr);
    kit("purchaseSucceeded", R"({"productId":"sc008","developerPayload":"nonconsume"})");
    EXPECT_EQ(first.calls, 1);
    kit("consumePurchaseSucceeded", R"({"productId":"sc008"})");
    EXPECT_EQ(first.calls, 2) << "the stored handler is never cleared";

    // A handler that is not null replaces the earlier one instead of joining it: only second is
    // called for sc009, and first stays at 2.
    IAB::purchaseProduct("sc009", IAB::NON_CONSUMABLE_PAYLOAD, second.handler());
    kit("purchaseSucceeded", R"({"productId":"sc009","developerPayload":"nonconsume"})");
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 1);
}

// Two different entry points run the billing setup. If it were not guarded, each event would hold
// two subscribers and a single result would complete twice.
TEST_F(KestronaToolsTest, BillingSetUpOnAndroidMakesTheReceiverAndSubscribesOnce) {
    Platform::setAndroid(true);
    IAB::consumeProducts({"sc002"});
    IAB::queryInventory({"sc002"});
    EXPECT_EQ(engine::FindObjectsOfType<KestronaManager>().size(), 1u);
    EXPECT_EQ(KestronaManager::purchaseSucceededEvent.size(), 1u);
    EXPECT_EQ(KestronaManager::purchaseFailedEvent.size(), 1u);
    EXPECT_EQ(KestronaManager::consumePurchaseSucceededEvent.size(), 1u);
    EXPECT_EQ(KestronaManager::consumePurchaseFailedEvent.size(), 1u);
    EXPECT_TRUE(IAB::plugin().has_value());
}

// ---- vibration

struct BridgeProbe {
    // The counters live outside the bridge because Vibrate destroys the bridge before it returns,
    // and they must be readable afterwards.
    int opened = 0;
    int released = 0;
    std::vector<std::string> calls;
};

class ProbeBridge : public AndroidClassBridge {
public:
    ProbeBridge(BridgeProbe& probe, std::string cls, bool fail) : probe_(probe), cls_(std::move(cls)), fail_(fail) {
        ++probe_.opened;
    }
    ~ProbeBridge() override { ++probe_.released; }
    void CallStatic(const std::string& method, const std::vector<KitValue>& args) override {
        // at() throws when there is no argument and std::get when it is not a 64-bit integer, so a
        // wrong argument list fails here. The call is noted before the optional throw, so a
        // failing bridge still leaves a record.
        probe_.calls.push_back(cls_ + "." + method + "(" + std::to_string(std::get<int64_t>(args.at(0))) + ")");
        if (fail_) throw std::runtime_error("no vibrator");
    }

private:
    // Held by reference, so the probe must outlive each bridge that is made with it.
    BridgeProbe& probe_;
    std::string cls_;
    bool fail_;
};

TEST_F(KestronaToolsTest, VibrateCallsTheAndroidClassWithOne64BitArgument) {
    // Neither the platform nor a bridge has been set, so this also shows that vibration, unlike
    // the billing and games wrappers, does not wait for Android. The call goes to the default
    // class name and lands in the shared log.
    Vibration::Vibrate(250);
    EXPECT_EQ(described(), std::vector<std::string>{"com.kestrona.tools.Vibration.vibrate(250)"});
    EXPECT_TRUE(std::holds_alternative<int64_t>(KitCallLog::calls()[0].args[0]));

    BridgeProbe probe;
    Vibration::setClassName("com.example.Buzz");
    // The factory receives the class name set on the line before and captures the local probe by
    // reference, so it may be used only while this test runs.
    Vibration::setBridgeFactory([&](const std::string& cls) { return std::make_unique<ProbeBridge>(probe, cls, false); });
    // Five billion exceeds 32 bits and must reach the bridge unchanged.
    Vibration::Vibrate(5000000000LL);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"com.example.Buzz.vibrate(5000000000)"});
    EXPECT_EQ(probe.released, 1);
}

TEST_F(KestronaToolsTest, VibrateReleasesTheBridgeAndPassesAFailureOn) {
    BridgeProbe probe;
    Vibration::setBridgeFactory([&](const std::string& cls) { return std::make_unique<ProbeBridge>(probe, cls, true); });
    // The exception passes through Vibrate to the caller, and the bridge is still destroyed on the
    // way out. One opened and one released show that a failure leaks nothing.
    EXPECT_THROW(Vibration::Vibrate(10), std::runtime_error);
    EXPECT_EQ(probe.opened, 1);
    EXPECT_EQ(probe.released, 1);
}

// ---- immersive mode

TEST_F(KestronaToolsTest, ImmersiveModeKeepsOneObjectAndAsksOnlyWhenFocusedAndRunning) {
    auto* first = engine::GameObject::create("Immersive")->AddComponent<ImmersiveModeEnabler>();
    auto* secondObject = engine::GameObject::create("Immersive2");
    // The first component sets the created flag; a later one finds it and destroys its own game
    // object, leaving the first in charge.
    secondObject->AddComponent<ImmersiveModeEnabler>();
    EXPECT_TRUE(ImmersiveModeEnabler::created);
    EXPECT_TRUE(secondObject->isDestroyed());
    EXPECT_FALSE(first->gameObject()->isDestroyed());

    // Tries the two blocking states in turn, first without focus and then with focus while paused.
    // Neither may ask for immersive mode.
    first->OnApplicationFocus(false);
    engine::Engine::applicationPause(true);
    first->OnApplicationFocus(true);
    EXPECT_TRUE(described().empty());

    // Resuming by itself makes no call. The single entry below comes from the focus event that
    // follows, so the order of these two lines matters.
    engine::Engine::applicationPause(false);
    first->OnApplicationFocus(true);
    // Asserted rather than expected, because the next step takes the runnable out of the first
    // entry. Only the request to the UI thread is recorded at this point; ImmersiveModeFromCache
    // appears once the runnable is run.
    ASSERT_EQ(described(), std::vector<std::string>{"activity.runOnUiThread(runnable)"});
    // The Android side would run it; doing so here shows what it would send.
    std::get<KitRunnable>(KitCallLog::calls()[0].args[0])();
    first->PinThisApp();
    first->UnPinThisApp();
    // Adds no entry: the list below ends with the DisableAppPin call made by UnPinThisApp.
    first->HideNavigationBar();
    EXPECT_EQ(described(), (std::vector<std::string>{"activity.runOnUiThread(runnable)",
                                                     "ImmersiveModeEnabler.ImmersiveModeFromCache(activity)",
                                                     "ImmersiveModeEnabler.EnableAppPin(activity)",
                                                     "ImmersiveModeEnabler.DisableAppPin(activity)"}));
    EXPECT_TRUE(KitCallLog::calls()[1].isStatic);
}

TEST_F(KestronaToolsTest, ResetReturnsEveryWrapperToAFreshProcess) {
    Platform::setAndroid(true);
    Completion done;
    IAB::purchaseProduct("sc002", "consume", done.handler());
    Analytics::LogScreen("x");
    // Must undo the platform, the billing handler, the call log and the analytics setup, since all
    // of them would otherwise carry over into later tests.
    engine::Engine::reset();
    EXPECT_FALSE(Platform::isAndroid());
    EXPECT_FALSE(IAB::hasPurchaseCompletion());
    EXPECT_TRUE(described().empty());
    // init shows up a second time, which proves that the note of the earlier setup was cleared
    // along with the log.
    Analytics::LogScreen("y");
    EXPECT_EQ(described(), (std::vector<std::string>{"Analytics.init()", "Analytics.logScreen(y)"}));
}

}  // namespace

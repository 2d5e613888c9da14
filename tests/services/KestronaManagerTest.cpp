/*
 * Checks the receiver that takes named text messages, converts each text to a typed value and
 * raises the matching static event. One table pairs each message with a subscriber, a sample text
 * and the expected result; the parameterised tests walk it by index and the other tests borrow
 * rows through caseFor. Handlers write what they get as text into a Sink, so results of different
 * types compare as strings. Subscribing also creates the receiver when there is none, so tests
 * subscribe or call instance() before they send. Events outlive a test's local sink, which is why
 * loops clear the events or reset the engine between rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "services/KestronaManager.h"
#include "support/EngineFixture.h"

using namespace KestronaTools;
using KM = KestronaManager;

namespace {

// What the handlers saw, one text per raise.
using Sink = std::vector<std::string>;

// The show overloads turn a converted value into text for the sink. A new overload must be
// declared above listenValue: the event types are not declared in this unnamed namespace, so
// argument-dependent lookup from the template would not find one that comes later.
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(int32_t n) { return std::to_string(n); }
std::string show(const Purchase& p) { return "purchase " + p.productId + "/" + p.developerPayload; }
std::string show(const Quest& q) { return "quest " + q.questId + " " + std::to_string(q.state); }
std::string show(const QuestMilestone& m) { return "milestone " + m.questMilestoneId + " " + m.rewardData; }
std::string show(const SnapshotMetadata& m) { return "metadata " + m.Name; }
// Metadata can be null and then shows as "-". The data appears only as its byte count, so the
// sample "AQID", four Base64 characters, shows as 3.
std::string show(const Snapshot& s) {
    return "snapshot " + (s.Metadata ? s.Metadata->Name : std::string("-")) + " " + std::to_string(s.Data.size());
}
// Types print by name, so Type 0 and Type 1 in the sample become "g1:GIFT" and "g2:WISH". An empty
// list would still leave "gifts", which differs from an event that was not raised.
std::string show(const std::vector<GiftRequest>& gifts) {
    std::string out = "gifts";
    for (const auto& g : gifts) out += " " + g.ID + ":" + enumName(g.Type);
    return out;
}

// Subscribes a recorder to one event of the receiver.
template <class Ev>
void listenText(Ev& ev, Sink& sink) {
    // The handler holds a reference to the sink, so the sink must live as long as messages can
    // still reach this subscription. The same holds for the other recorders.
    ev.add([&sink](const std::string& s) { sink.push_back("text " + s); });
}
template <class Ev>
void listenNone(Ev& ev, Sink& sink) {
    // These events carry no value, so a fixed word records the raise and the message text cannot
    // show up in the result.
    ev.add([&sink] { sink.push_back("raised"); });
}
template <class Ev>
void listenValue(Ev& ev, Sink& sink) {
    // The generic parameter lets one recorder serve every single-value event; the event's own type
    // then picks the show overload.
    ev.add([&sink](const auto& v) { sink.push_back(show(v)); });
}

// One row for one message. The listen function is handed the sink by the test, so a row keeps no
// state of its own and can be used by several tests.
struct MessageCase {
    const char* message;
    std::function<void(Sink&)> listen;
    const char* text;
    std::vector<std::string> expected;  // empty: the event is never raised
};

// Every message of the kit, once, in the order the receiver declares them.
const std::vector<MessageCase>& messageCases() {
    // Built on the first call and then kept, so references returned by caseFor stay valid. Row
    // order matters: it is compared with the receiver's own list, and the parameterised tests
    // address rows by position.
    static const std::vector<MessageCase> cases = {
        {"pushNotificationReceived", [](Sink& s) { listenText(KM::pushNotificationReceivedEvent, s); },
         R"({"type":"coins"})", {R"(text {"type":"coins"})"}},
        {"pushRegistrationComplete", [](Sink& s) { listenText(KM::pushRegistrationCompleteEvent, s); }, "tok-1",
         {"text tok-1"}},
        {"googleAppInvitationFinished", [](Sink& s) { listenText(KM::googleAppInvitationFinishedEvent, s); },
         "a,b", {"text a,b"}},
        {"mailStatus", [](Sink& s) { listenValue(KM::mailStatusChangedEvent, s); }, "Success", {"true"}},
        {"connectivityChanged", [](Sink& s) { listenValue(KM::connectivityChangedEvent, s); }, "1", {"true"}},
        {"questListLauncherClaimedRewardsForQuestMilestone",
         [](Sink& s) { listenValue(KM::questClaimedRewardsForQuestMilestoneEvent, s); },
         R"({"questMilestoneId":"m1","rewardData":"{\"coins\":5}"})", {R"(milestone m1 {"coins":5})"}},
        {"userSignedOut", [](Sink& s) { listenNone(KM::userSignedOutEvent, s); }, "whatever", {"raised"}},
        {"questListLauncherAcceptedQuest", [](Sink& s) { listenValue(KM::questListLauncherAcceptedQuestEvent, s); },
         R"({"questId":"q1","state":2})", {"quest q1 2"}},
        {"questCompleted", [](Sink& s) { listenValue(KM::questCompletedEvent, s); }, R"({"questId":"q2","state":3})",
         {"quest q2 3"}},
        {"requestReceived", [](Sink& s) { listenNone(KM::requestReceivedEvent, s); }, "", {"raised"}},
        {"giftsLoaded", [](Sink& s) { listenValue(KM::giftsLoadedEvent, s); },
         R"([{"ID":"g1","Type":0},{"ID":"g2","Type":1}])", {"gifts g1:GIFT g2:WISH"}},
        {"authenticationFailed", [](Sink& s) { listenValue(KM::authenticationFailedEvent, s); }, "-3", {"-3"}},
        {"authenticationSucceeded", [](Sink& s) { listenText(KM::authenticationSucceededEvent, s); }, "p-42",
         {"text p-42"}},
        {"revealAchievementSucceeded", [](Sink& s) { listenText(KM::revealAchievementSucceededEvent, s); }, "ach1",
         {"text ach1"}},
        {"revealAchievementFailed", [](Sink& s) { listenText(KM::revealAchievementFailedEvent, s); }, "ach2",
         {"text ach2"}},
        {"unlockAchievementSucceeded", [](Sink& s) { listenText(KM::unlockAchievementSucceededEvent, s); }, "ach3",
         {"text ach3"}},
        {"unlockAchievementFailed", [](Sink& s) { listenText(KM::unlockAchievementFailedEvent, s); }, "ach4",
         {"text ach4"}},
        {"incrementAchievementSucceeded", [](Sink& s) { listenText(KM::incrementAchievementSucceededEvent, s); },
         "ach5", {"text ach5"}},
        {"incrementAchievementFailed", [](Sink& s) { listenText(KM::incrementAchievementFailedEvent, s); }, "ach6",
         {"text ach6"}},
        {"submitScoreFailed", [](Sink& s) { listenValue(KM::submitScoreFailedEvent, s); }, "2147483647",
         {"2147483647"}},
        {"submitScoreSucceeded", [](Sink& s) { listenNone(KM::submitScoreSucceededEvent, s); }, "x", {"raised"}},
        {"billingSupported", [](Sink& s) { listenNone(KM::billingSupportedEvent, s); }, "", {"raised"}},
        {"billingNotSupported", [](Sink& s) { listenText(KM::billingNotSupportedEvent, s); }, "no store",
         {"text no store"}},
        {"queryInventorySucceeded",
         [](Sink& s) {
             // This event passes two lists, which the single-value recorder cannot take. The
             // prefixes p: and s: keep them apart, so a purchase that lands among the SKUs changes
             // the text.
             KM::queryInventorySucceededEvent.add(
                 [&s](const std::vector<Purchase>& purchases, const std::vector<SkuInfo>& skus) {
                     std::string out = "inventory";
                     for (const auto& p : purchases) out += " p:" + p.productId;
                     for (const auto& k : skus) out += " s:" + k.productId;
                     s.push_back(out);
                 });
         },
         R"({"purchases":[{"productId":"sc011"}],"skus":[{"productId":"sc002"},{"productId":"sc003"}]})",
         {"inventory p:sc011 s:sc002 s:sc003"}},
        {"queryInventoryFailed", [](Sink& s) { listenText(KM::queryInventoryFailedEvent, s); }, "timeout",
         {"text timeout"}},
        {"purchaseSucceeded", [](Sink& s) { listenValue(KM::purchaseSucceededEvent, s); },
         R"({"productId":"sc004","developerPayload":"consume"})", {"purchase sc004/consume"}},
        {"purchaseFailed",
         [](Sink& s) {
             // Also a two-argument event: the error text and the code are joined by a space, as in
             // "User canceled 1".
             KM::purchaseFailedEvent.add(
                 [&s](const std::string& e, int32_t code) { s.push_back(e + " " + std::to_string(code)); });
         },
         R"({"result":"User canceled","response":1})", {"User canceled 1"}},
        {"consumePurchaseSucceeded", [](Sink& s) { listenValue(KM::consumePurchaseSucceededEvent, s); },
         R"({"productId":"sc005"})", {"purchase sc005/"}},
        {"consumePurchaseFailed", [](Sink& s) { listenText(KM::consumePurchaseFailedEvent, s); }, "gone",
         {"text gone"}},
        {"snapshotListUserRequestedNewSnapshot",
         [](Sink& s) { listenNone(KM::snapshotListUserRequestedNewSnapshotEvent, s); }, "", {"raised"}},
        {"snapshotListCanceled", [](Sink& s) { listenNone(KM::snapshotListCanceledEvent, s); }, "", {"raised"}},
        {"snapshotListUserSelectedSnapshot",
         [](Sink& s) { listenValue(KM::snapshotListUserSelectedSnapshotEvent, s); }, R"({"Name":"File-9-1"})",
         {"metadata File-9-1"}},
        {"loadSnapshotSucceeded", [](Sink& s) { listenValue(KM::loadSnapshotSucceededEvent, s); },
         R"({"Metadata":{"Name":"File-9-1"},"Data":"AQID"})", {"snapshot File-9-1 3"}},
        {"loadSnapshotFailed", [](Sink& s) { listenText(KM::loadSnapshotFailedEvent, s); }, "4", {"text 4"}},
        {"mediationInterstitialLoaded", [](Sink& s) { listenNone(KM::mediationInterstitialLoadedEvent, s); }, "",
         {"raised"}},
        {"mediationInterstitialFailed", [](Sink& s) { listenNone(KM::mediationInterstitialFailedEvent, s); }, "",
         {"raised"}},
        {"mediationInterstitialClicked", [](Sink& s) { listenText(KM::mediationInterstitialClickedEvent, s); },
         "admob", {"text admob"}},
        {"mediationBannerLoaded", [](Sink& s) { listenNone(KM::mediationBannerLoadedEvent, s); }, "", {"raised"}},
        {"mediationRewardedComplete", [](Sink& s) { listenText(KM::mediationRewardedCompleteEvent, s); }, "coins:50",
         {"text coins:50"}},
        {"mediationRewardedClosed", [](Sink& s) { listenNone(KM::mediationRewardedClosedEvent, s); }, "",
         {"raised"}},
        {"mediationRewardedLoaded", [](Sink& s) { listenNone(KM::mediationRewardedLoadedEvent, s); }, "", {}},
    };
    return cases;
}

// Finds a row by message name, comparing content since one side is a std::string. An unknown name
// throws, so a misspelt message fails the test instead of quietly using the wrong row.
const MessageCase& caseFor(const std::string& message) {
    for (const auto& c : messageCases())
        if (message == c.message) return c;
    throw std::logic_error("no case for " + message);
}

class KestronaManagerTest : public testsupport::EngineFixture {
protected:
    // Sends the way outside callers do, by object name and message name. The result tells whether
    // a receiver answered, not whether the text converted: malformed text still returns true,
    // while a missing receiver gives false.
    bool send(const std::string& message, const std::string& text) {
        return engine::SendMessage(KM::kObjectName, message, text);
    }
    size_t receivers() const { return engine::FindObjectsOfType<KestronaManager>().size(); }
};

TEST_F(KestronaManagerTest, TheTableCoversEveryMessageInDeclarationOrder) {
    const auto& declared = KM::messages();
    // This must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(messageCases().size(), declared.size());
    // Wrapping the declared name in std::string makes this compare the characters; two plain char
    // pointers would compare addresses.
    for (size_t i = 0; i < declared.size(); ++i) EXPECT_EQ(messageCases()[i].message, std::string(declared[i].name));
}

// Adds a parameter to the shared fixture. The parameter is a row index rather than the row itself,
// and GetParam() is looked up in messageCases().
class KestronaMessageTest : public KestronaManagerTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(KestronaMessageTest, DeliveredMessageRaisesItsEventOnceWithTheConvertedValue) {
    const MessageCase& c = messageCases()[GetParam()];
    Sink sink;
    // Subscribing comes first because it also creates the receiver that has to answer the message.
    c.listen(sink);
    ASSERT_TRUE(send(c.message, c.text)) << "the receiver answers " << c.message;
    // Comparing the whole sink catches a wrong value, a missing raise and a second raise in one
    // check.
    EXPECT_EQ(sink, c.expected);
}

TEST_P(KestronaMessageTest, WithoutSubscribersNothingIsConvertedOrLogged) {
    const MessageCase& c = messageCases()[GetParam()];
    // Creates the receiver without adding a subscriber, so the messages below are answered while
    // their events stay empty.
    KM::instance();
    // Cleared after the receiver exists, so nothing logged during its creation counts against the
    // messages.
    engine::Debug::clear();
    // Besides the row's own text, these would fail to convert for the JSON and integer messages
    // and would log a dropped line if conversion were tried. Silence therefore shows that
    // conversion is skipped when nobody listens.
    for (const char* text : {c.text, "{not json", "abc", ""}) ASSERT_TRUE(send(c.message, text));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(engine::Debug::lines().empty()) << engine::Debug::lines().front().text;
}

// The range excludes its end, so it covers indexes 0 to 40, one for each of the 41 rows. It is not
// tied to the table's size: a new row needs a higher end or it won't run here, and an end that is
// too high would index past the table. Message names serve as test names, so they must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(AllMessages, KestronaMessageTest, ::testing::Range<size_t>(0, 41),
                         [](const auto& info) { return std::string(messageCases()[info.param].message); });

struct TruthCase {
    const char* message;
    const char* text;
    bool expected;
};
// Only the exact text "1" means connected and only "Success" means mailed. Near misses such as
// "01", "true" or a trailing space count as false; they are not errors and do not drop the
// message.
constexpr TruthCase kTruthCases[] = {
    {"connectivityChanged", "1", true},      {"connectivityChanged", "0", false},
    {"connectivityChanged", "true", false},  {"connectivityChanged", "True", false},
    {"connectivityChanged", "", false},      {"connectivityChanged", "1 ", false},
    {"connectivityChanged", " 1", false},    {"connectivityChanged", "01", false},
    {"mailStatus", "Success", true},         {"mailStatus", "success", false},
    {"mailStatus", "SUCCESS", false},        {"mailStatus", "Success ", false},
    {"mailStatus", "True", false},           {"mailStatus", "", false},
};

TEST_F(KestronaManagerTest, TruthTestsAreExactAndCaseSensitive) {
    for (const auto& c : kTruthCases) {
        SCOPED_TRACE(std::string(c.message) + " \"" + c.text + "\"");
        Sink sink;
        caseFor(c.message).listen(sink);
        send(c.message, c.text);
        // The event is raised for false texts as well, so exactly one entry is expected for each
        // row.
        EXPECT_EQ(sink, std::vector<std::string>{c.expected ? "true" : "false"});
        // The sink ends with this loop pass but the events do not. Without clearing, the next row
        // would also call a handler that refers to a sink already gone.
        KM::connectivityChangedEvent.clear();
        KM::mailStatusChangedEvent.clear();
    }
}

// When ok is false the message must be dropped, and value is not looked at.
struct IntegerCase {
    const char* text;
    bool ok;
    int32_t value;
};
// Accepted are an optional sign and decimal digits whose value fits 32 signed bits. Leading zeros
// are fine, so the 20-digit "00000000002147483647" passes while the shorter "2147483648" is one
// too large. The smallest value is written as -2147483647 - 1 because the minus is applied after
// the literal, and 2147483648 alone does not fit a 32-bit int.
constexpr IntegerCase kIntegerCases[] = {
    {"-3", true, -3},
    {"0", true, 0},
    {"+7", true, 7},
    {"007", true, 7},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"00000000002147483647", true, 2147483647},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"abc", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {" 5", false, 0},
    {"5 ", false, 0},
    {"1.0", false, 0},
    {"0x10", false, 0},
    {"1e3", false, 0},
    {"--1", false, 0},
};

TEST_F(KestronaManagerTest, IntegerMessagesTakeSigned32BitDecimalsOnly) {
    // Both messages that carry an integer go through the same rows, which holds them to the same
    // parsing rules.
    for (const char* message : {"authenticationFailed", "submitScoreFailed"}) {
        Sink sink;
        caseFor(message).listen(sink);
        for (const auto& c : kIntegerCases) {
            SCOPED_TRACE(std::string(message) + " \"" + c.text + "\"");
            // One subscription serves all rows of a message, so the sink is emptied instead of
            // subscribing again.
            sink.clear();
            // The log is not cleared between rows; the size taken here lets the check below count
            // only what this row adds.
            size_t logged = engine::Debug::lines().size();
            send(message, c.text);
            if (c.ok) {
                EXPECT_EQ(sink, std::vector<std::string>{std::to_string(c.value)});
            } else {
                // A bad number must not arrive as 0 or as a clamped value: the event stays silent
                // and one log line names the message.
                EXPECT_TRUE(sink.empty());
                EXPECT_EQ(engine::Debug::lines().size(), logged + 1);
                EXPECT_TRUE(engine::Debug::contains(std::string(message) + " dropped"));
            }
        }
    }
}

struct PurchaseFailedCase {
    const char* text;
    const char* expected;  // nullptr: nothing raised
};
// The result may be a string or a number, and the response an integer or a string holding one, so
// "7" gives 7 and "+0" gives 0. Key order and extra keys don't matter. A missing or null result, a
// fraction, a boolean or 2147483648, one past the 32-bit maximum, drops the message. An empty
// result is still valid, which is why that row expects " 0" with a leading space.
constexpr PurchaseFailedCase kPurchaseFailedCases[] = {
    {R"({"result":"User canceled","response":1})", "User canceled 1"},
    {R"({"result":"Item owned","response":"7"})", "Item owned 7"},
    {R"({"response":-1008,"result":"Bad signature","extra":true})", "Bad signature -1008"},
    {R"({"result":5,"response":6})", "5 6"},
    {R"({"result":"","response":"+0"})", " 0"},
    {R"({"response":1})", nullptr},
    {R"({"result":"x"})", nullptr},
    {R"({"result":null,"response":1})", nullptr},
    {R"({"result":"x","response":"seven"})", nullptr},
    {R"({"result":"x","response":1.5})", nullptr},
    {R"({"result":"x","response":2147483648})", nullptr},
    {R"({"result":"x","response":true})", nullptr},
    {R"(["result","response"])", nullptr},
    {"result=x&response=1", nullptr},
    {"", nullptr},
};

TEST_F(KestronaManagerTest, PurchaseFailedReadsResultAndResponse) {
    Sink sink;
    caseFor("purchaseFailed").listen(sink);
    for (const auto& c : kPurchaseFailedCases) {
        SCOPED_TRACE(c.text);
        sink.clear();
        size_t logged = engine::Debug::lines().size();
        send("purchaseFailed", c.text);
        // A null expectation means the message is dropped with exactly one new log line; otherwise
        // the sink must hold just this one raise.
        if (c.expected) {
            EXPECT_EQ(sink, std::vector<std::string>{c.expected});
        } else {
            EXPECT_TRUE(sink.empty());
            EXPECT_EQ(engine::Debug::lines().size(), logged + 1);
        }
    }
}

struct MalformedCase {
    const char* message;
    const char* text;
};
// Rows cover broken syntax, the wrong outer shape, such as an object where giftsLoaded needs an
// array, and wrong field types. The purchaseTime 9223372036854775808 is one above the signed
// 64-bit maximum. "AQI" is not a whole group of four Base64 characters, and "AQ=D" has padding
// before its end.
constexpr MalformedCase kMalformedCases[] = {
    {"questListLauncherClaimedRewardsForQuestMilestone", R"({"state":"1"})"},
    {"questListLauncherAcceptedQuest", "{"},
    {"questCompleted", R"(["q1"])"},
    {"giftsLoaded", R"({"ID":"g1"})"},
    {"giftsLoaded", R"([{"Type":"GIFT"}])"},
    {"queryInventorySucceeded", R"({"purchases":[{"purchaseTime":"now"}]})"},
    {"purchaseSucceeded", ""},
    {"purchaseSucceeded", R"({"purchaseTime":9223372036854775808})"},
    {"consumePurchaseSucceeded", "null"},
    {"snapshotListUserSelectedSnapshot", R"({"Name":7})"},
    {"loadSnapshotSucceeded", R"({"Data":"AQI"})"},
    {"loadSnapshotSucceeded", R"({"Data":"AQ=D"})"},
};

TEST_F(KestronaManagerTest, MalformedJsonRaisesNothingAndWritesOneLine) {
    for (const auto& c : kMalformedCases) {
        SCOPED_TRACE(std::string(c.message) + " " + c.text);
        Sink sink;
        caseFor(c.message).listen(sink);
        // Clearing after the subscription keeps the count below to lines written for this row.
        engine::Debug::clear();
        // Bad text still counts as an answered message; the failure shows only in the log and in
        // the silent event.
        ASSERT_TRUE(send(c.message, c.text));
        EXPECT_TRUE(sink.empty());
        EXPECT_EQ(engine::Debug::count(std::string("KestronaManager: ") + c.message + " dropped"), 1u);
        // The same message well formed still arrives afterwards.
        send(c.message, caseFor(c.message).text);
        EXPECT_EQ(sink, caseFor(c.message).expected);
        // Some messages appear in several rows. The reset removes this row's handler before its
        // sink goes out of scope, and the next subscription makes a new receiver.
        engine::Engine::reset();
    }
}

TEST_F(KestronaManagerTest, InventoryLogLineOnlyWithASubscriberAndWithoutPurchaseSecrets) {
    // The token occurs twice, once as a field and once inside originalJson, which is itself JSON
    // held in a string. Keeping it out of the log therefore takes more than dropping the
    // purchaseToken field.
    const std::string inventory =
        R"({"purchases":[{"productId":"sc011","purchaseToken":"SECRET-TOKEN","signature":"SECRET-SIG",)"
        R"("originalJson":"{\"purchaseToken\":\"SECRET-TOKEN\"}"}],"skus":[]})";
    // A receiver must exist here, or the missing log line would only show that nobody answered.
    KM::instance();
    send("queryInventorySucceeded", inventory);
    EXPECT_FALSE(engine::Debug::contains("JSON: "));

    std::vector<Purchase> got;
    KM::queryInventorySucceededEvent.add(
        [&](const std::vector<Purchase>& purchases, const std::vector<SkuInfo>&) { got = purchases; });
    send("queryInventorySucceeded", inventory);
    EXPECT_EQ(engine::Debug::count("JSON: "), 1u);
    EXPECT_TRUE(engine::Debug::contains("sc011"));
    // One search covers the token, its nested copy and the signature, since all of them contain
    // this word.
    EXPECT_FALSE(engine::Debug::contains("SECRET"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].purchaseToken, "SECRET-TOKEN") << "subscribers get the record whole";

    const std::string plain = R"({"purchases":[],"skus":[{"productId":"sc002"}]})";
    send("queryInventorySucceeded", plain);
    // With no purchases in it, the inventory is logged character for character.
    EXPECT_TRUE(engine::Debug::contains("JSON: " + plain));
}

TEST_F(KestronaManagerTest, HandlersRunInSubscriptionOrderAndCanLeave) {
    std::vector<int> order;
    KM::authenticationSucceededEvent.add([&](const std::string&) { order.push_back(1); });
    // add returns a handle that remove takes later; only the handler meant to leave needs to keep
    // it.
    auto second = KM::authenticationSucceededEvent.add([&](const std::string&) { order.push_back(2); });
    KM::authenticationSucceededEvent.add([&](const std::string&) { order.push_back(3); });
    send("authenticationSucceeded", "p1");
    KM::authenticationSucceededEvent.remove(second);
    send("authenticationSucceeded", "p1");
    // The first send gives 1, 2, 3 and the second gives 1, 3, so removing the middle handler
    // leaves the order of the others unchanged.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST_F(KestronaManagerTest, FirstSubscriptionCreatesASurvivingReceiver) {
    useScratchAssets();
    writeAsset("scenes/empty.json", R"({"objects": []})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("empty"));
    EXPECT_EQ(receivers(), 0u);
    // With no receiver in the scene the message goes unanswered, which makes the later true result
    // meaningful.
    EXPECT_FALSE(send("connectivityChanged", "1"));

    Sink sink;
    caseFor("connectivityChanged").listen(sink);
    ASSERT_EQ(receivers(), 1u);
    // Messages are addressed by object name, so the created object must carry this name and hold
    // the very component that instance() returns.
    engine::GameObject* obj = engine::GameObject::Find("KestronaManager");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetComponent<KestronaManager>(), KM::instance());

    // Later subscriptions reuse it.
    caseFor("mailStatus").listen(sink);
    EXPECT_EQ(receivers(), 1u);

    // LoadScene is followed by a step before anything is checked, unlike loadSceneNow above, whose
    // result is used at once. The empty scene brings no receiver, so the one counted next is the
    // one that survived.
    engine::SceneManager::LoadScene("empty");
    step();
    ASSERT_EQ(receivers(), 1u);
    ASSERT_TRUE(send("connectivityChanged", "1"));
    EXPECT_EQ(sink, std::vector<std::string>{"true"});
}

TEST_F(KestronaManagerTest, ASceneThatHoldsOneIsUsedAndItsLaterCopyGoesAway) {
    useScratchAssets();
    writeAsset("scenes/boot.json",
               R"({"objects": [{"name": "KestronaManager", "components": [{"type": "KestronaManager"}]}]})");
    writeAsset("scenes/empty.json", R"({"objects": []})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    ASSERT_EQ(receivers(), 1u);
    // Taken with FindObjectOfType rather than instance(), so looking it up does not itself make or
    // choose a receiver before the subscription does.
    KestronaManager* original = engine::FindObjectOfType<KestronaManager>();

    Sink sink;
    caseFor("authenticationSucceeded").listen(sink);
    EXPECT_EQ(receivers(), 1u) << "no second receiver is made";
    EXPECT_EQ(KM::instance(), original);

    engine::SceneManager::LoadScene("empty");
    step();
    ASSERT_EQ(receivers(), 1u) << "the scene's receiver survives";
    engine::SceneManager::LoadScene("boot");
    // Loading boot again brings another receiver with it; the steps let the load and the removal
    // of that copy finish before the count.
    step(2);
    ASSERT_EQ(receivers(), 1u);
    EXPECT_EQ(KM::instance(), original);

    send("authenticationSucceeded", "p9");
    EXPECT_EQ(sink, std::vector<std::string>{"text p9"}) << "raised once, by the one receiver";
}

TEST_F(KestronaManagerTest, RefusedObjectLogsAndTheSubscriptionStillHolds) {
    // Replaces the way the object is made with one that fails. A SceneError is caught and logged,
    // so subscribing does not throw and the handler is stored even though no receiver exists.
    KM::setObjectFactory([]() -> engine::GameObject* { throw engine::SceneError("engine refused"); });
    Sink sink;
    caseFor("pushRegistrationComplete").listen(sink);
    EXPECT_TRUE(engine::Debug::contains("This should not happen"));
    EXPECT_EQ(receivers(), 0u);
    EXPECT_EQ(KM::pushRegistrationCompleteEvent.size(), 1u);

    // Passing null goes back to normal creation. The next subscription, to a different event, then
    // makes the receiver, and the handler stored during the failure gets its message.
    KM::setObjectFactory(nullptr);
    caseFor("pushNotificationReceived").listen(sink);
    ASSERT_EQ(receivers(), 1u);
    send("pushRegistrationComplete", "t");
    EXPECT_EQ(sink, std::vector<std::string>{"text t"});
}

TEST_F(KestronaManagerTest, OtherFailuresWhileMakingTheObjectPropagate) {
    KM::setObjectFactory([]() -> engine::GameObject* { throw std::logic_error("bug"); });
    // Only the engine's refusal is turned into a log line; another exception type leaves
    // instance() unchanged and unlogged.
    EXPECT_THROW(KM::instance(), std::logic_error);
    EXPECT_FALSE(engine::Debug::contains("This should not happen"));
}

TEST_F(KestronaManagerTest, ResetLeavesNoSubscribersBehind) {
    Sink sink;
    caseFor("questCompleted").listen(sink);
    // Events are static, so the reset has to empty them as well as remove the objects. A handler
    // left behind would keep a reference to a sink from an earlier test.
    engine::Engine::reset();
    EXPECT_TRUE(KM::questCompletedEvent.empty());
    EXPECT_EQ(receivers(), 0u);
}

}  // namespace

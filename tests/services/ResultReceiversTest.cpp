/*
 * Feeds answer texts to two receivers, AdVedioCallBack for videos and PayCallback for purchases,
 * and checks which registered handlers run and with what value. Video answers follow a small
 * grammar with a reward flag that lasts from one text to the next; purchase answers are judged by
 * their first character and go to the product asked last. Handlers are registered before the
 * answer is sent, and those of Screen and Buyer remove themselves when called. The video receiver
 * starts the kit when it wakes, so a test that needs Android switches it on before making one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Object.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "services/OrvelSDK.h"
#include "services/PayCallback.h"
#include "support/EngineFixture.h"

using engine::Debug;
using engine::PublisherKit;

namespace {

const std::string kSkipLine6 = "广告6跳过播放失败！！！！";
const std::string kFailLine6 = "广告6播放失败！！！！";

class ResultReceiversTest : public testsupport::EngineFixture {
protected:
    AdVedioCallBack* makeVideoReceiver() {
        return engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
    }
    PayCallback* makePayReceiver() {
        return engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
    }
    static void sendVideo(const std::string& text) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", text));
    }
    static void sendPay(const std::string& text) {
        EXPECT_TRUE(engine::SendMessage("PayCallback", "handleResult", text));
    }
};

// A screen's handler as the registration protocol has it: it removes itself when called.
struct Screen {
    engine::Event<bool>* field = nullptr;
    std::vector<bool> results;
    engine::Event<bool>::Id id = 0;

    void ask(engine::Event<bool>& f) {
        field = &f;
        // add returns the id after the lambda is made, so the handler reads the member when it
        // runs instead of capturing a value that is still 0. It also holds this, so a Screen has
        // to stay at its address while registered.
        id = f.add([this](bool ok) {
            field->remove(id);
            results.push_back(ok);
        });
    }
};

// A screen buying a product: its handler waits for the answer about that product and removes
// itself when called, as the registration protocol has it.
struct Buyer {
    PayCallback* receiver = nullptr;
    std::vector<bool> results;
    PayCallback::PurchaseHandlers::Id id = 0;

    void ask(PayCallback* r, const std::string& productId) {
        receiver = r;
        // Registered ahead of the charge, so an answer finds the handler waiting. Off Android
        // doCharge only logs, and the test sends the answer itself.
        id = r->PayTrue.add(productId, [this](bool ok) {
            receiver->PayTrue.remove(id);
            results.push_back(ok);
        });
        OrvelSDK::doCharge(productId);
    }
};

struct VideoCase {
    const char* name;
    int32_t adId;
    std::vector<std::string> answers;
    std::vector<bool> calls;  // what a handler that stays registered is told
    bool flagAfter;
    size_t skipLines;
    size_t failLines;
};
// gtest finds this by argument-dependent lookup and prints the case name in place of the struct's
// raw bytes.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoResults : public ResultReceiversTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoResults, AnswersBecomeHandlerCalls) {
    const VideoCase& c = GetParam();
    AdVedioCallBack* receiver = makeVideoReceiver();
    receiver->setADid(c.adId);
    std::vector<bool> calls;
    // This handler does not remove itself, so each result the receiver gives out is recorded, not
    // just the first.
    receiver->AdTrue.add([&](bool ok) { calls.push_back(ok); });
    for (const auto& a : c.answers) sendVideo(a);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(receiver->playADSucced(), c.flagAfter);
    const std::string id = std::to_string(c.adId);
    EXPECT_EQ(Debug::count("广告" + id + "跳过播放失败！！！！"), c.skipLines);
    EXPECT_EQ(Debug::count("广告" + id + "播放失败！！！！"), c.failLines);
}

// Text 1 sets the reward flag whatever video is out. A 2_ or 0_ text with the current id tells
// handlers the flag and clears it; 2_ logs a skip line when the flag was down, 0_ logs a fail line
// either way. FailedThenClosedAfterReward shows the path: 1 sets the flag, 0_6 gives true and
// clears it, 2_6 gives false and adds the skip line. Texts must match exactly, so 2_06, 2_1 for
// video 12 or a trailing space change nothing, not even the flag.
INSTANTIATE_TEST_SUITE_P(
    Grammar, VideoResults,
    ::testing::Values(
        VideoCase{"WatchedThenClosed", 6, {"1", "2_6"}, {true}, false, 0, 0},
        VideoCase{"ClosedWithoutReward", 6, {"2_6"}, {false}, false, 1, 0},
        VideoCase{"OtherVideoClosed", 6, {"2_5"}, {}, false, 0, 0},
        VideoCase{"RewardPointWhateverTheId", 6, {"1", "2_5"}, {}, true, 0, 0},
        VideoCase{"FailedAfterReward", 6, {"1", "0_6"}, {true}, false, 0, 1},
        VideoCase{"FailedWithoutReward", 6, {"0_6"}, {false}, false, 0, 1},
        VideoCase{"FailedThenClosedAfterReward", 6, {"1", "0_6", "2_6"}, {true, false}, false, 1, 1},
        VideoCase{"RewardPointTwice", 6, {"1", "1", "2_6"}, {true}, false, 0, 0},
        VideoCase{"TwoDigitId", 12, {"1", "2_1", "2_12"}, {true}, false, 0, 0},
        VideoCase{"OtherVideoFailed", 12, {"0_1", "0_2"}, {}, false, 0, 0},
        VideoCase{"LeadingZeroIsAnotherId", 6, {"2_06", "0_06"}, {}, false, 0, 0},
        VideoCase{"Garbage", 6, {"", "2_", "0_", "11", "1 ", " 1", "2_6 ", "2-6", "02_6", "watched", "2_6\n"}, {},
                  false, 0, 0},
        VideoCase{"GarbageDoesNotClearTheRewardPoint", 6, {"1", "x", "2_6"}, {true}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultReceiversTest, TheScreenProtocolRunsEachHandlerOnce) {
    AdVedioCallBack* receiver = makeVideoReceiver();
    receiver->setADid(6);
    Screen screen;
    screen.ask(receiver->AdTrue);
    sendVideo("1");
    sendVideo("2_6");
    sendVideo("1");
    sendVideo("2_6");
    EXPECT_EQ(screen.results, std::vector<bool>{true});
    EXPECT_TRUE(receiver->AdTrue.empty());
}

TEST_F(ResultReceiversTest, AHandlerLeftFromAnUnansweredVideoRunsWithTheNextOne) {
    AdVedioCallBack* receiver = makeVideoReceiver();
    Screen earlier, later;
    receiver->setADid(6);
    // The event keeps no video id with a handler, so this one is still there when video 8 ends and
    // gets its result too: both screens are told true, and each removes itself.
    earlier.ask(receiver->AdTrue);
    receiver->setADid(8);
    later.ask(receiver->AdTrue);
    sendVideo("1");
    sendVideo("2_8");
    EXPECT_EQ(earlier.results, std::vector<bool>{true});
    EXPECT_EQ(later.results, std::vector<bool>{true});
}

TEST_F(ResultReceiversTest, ARewardPointOfAVideoNoScreenWaitedForDoesNotPayTheNextSkippedOne) {
    AdVedioCallBack* receiver = makeVideoReceiver();
    receiver->setADid(6);
    sendVideo("1");
    // The flag is cleared at the close even with no handler registered; left up, it would turn the
    // skipped video 7 below into a paid one.
    sendVideo("2_6");
    EXPECT_FALSE(receiver->playADSucced());

    receiver->setADid(7);
    Screen screen;
    screen.ask(receiver->AdTrue);
    sendVideo("2_7");
    EXPECT_EQ(screen.results, std::vector<bool>{false});
}

// A reward point belongs to the video it came in: a failed answer or asking for a new video
// ends it, so the next video the player skips pays nothing.
TEST_F(ResultReceiversTest, ARewardPointDoesNotOutliveItsVideo) {
    struct Case {
        const char* name;
        std::vector<std::string> earlier;  // answers to video 6, a screen waiting for it
    };
    for (const Case& c : {Case{"failed after the reward point", {"1", "0_6"}},
                          Case{"never answered after the reward point", {"1"}}}) {
        SCOPED_TRACE(c.name);
        AdVedioCallBack* receiver = makeVideoReceiver();
        receiver->setADid(6);
        Screen first;
        first.ask(receiver->AdTrue);
        for (const auto& a : c.earlier) sendVideo(a);

        // A new id clears the flag by itself, which the second case depends on, as its video 6
        // never ended. There the handler of first is also still registered when video 7 is closed.
        receiver->setADid(7);
        EXPECT_FALSE(receiver->playADSucced());
        Screen next;
        next.ask(receiver->AdTrue);
        sendVideo("2_7");
        EXPECT_EQ(next.results, std::vector<bool>{false});
        // The next pass makes a new receiver, which would remove itself as a second copy if this
        // one were still the instance. This one also goes before the screens its handlers point
        // to.
        engine::DestroyImmediate(receiver->gameObject());
        AdVedioCallBack::resetStatics();
    }
}

TEST_F(ResultReceiversTest, UnexpectedVideoAnswersAreLoggedShortAndPrintable) {
    AdVedioCallBack* receiver = makeVideoReceiver();
    receiver->setADid(6);
    sendVideo("2_5");
    EXPECT_TRUE(Debug::contains("result for another video ignored: 2_5"));
    // The control byte comes out as a question mark. Uncut, the 27 characters of the message and
    // the 108 of this text would make 135, so the limit of 120 below shows that the answer is
    // shortened.
    sendVideo(std::string("bad\x01text") + std::string(100, 'z'));
    EXPECT_TRUE(Debug::contains("unexpected result ignored: bad?text"));
    for (const auto& l : Debug::lines()) EXPECT_LT(l.text.size(), 120u);
}

struct PayCase {
    const char* answer;
    bool paid;
};

TEST_F(ResultReceiversTest, PurchaseAnswersBeginningWithOneArePaid) {
    // Only the first character counts: 10 and 1_sc002 are paid, while 01 and a leading space are
    // not. \x31 is the digit 1 in hexadecimal, so that row is 1 and a line break. An empty answer
    // is a refusal and still calls the handler.
    const PayCase cases[] = {{"1", true},      {"1abc", true},  {"10", true},   {"1_sc002", true}, {"", false},
                             {"0", false},     {"2", false},    {" 1", false},  {"true", false},   {"01", false},
                             {"\x31\n", true}, {"failed", false}};
    PayCallback* receiver = makePayReceiver();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer '") + c.answer + "'");
        Buyer buyer;
        buyer.ask(receiver, "sc002");
        sendPay(c.answer);
        EXPECT_EQ(buyer.results, std::vector<bool>{c.paid});
        EXPECT_TRUE(receiver->PayTrue.empty());
    }
}

// One answer is one purchase: it calls the handler waiting for the product asked last, once,
// and leaves a handler of another purchase waiting.
TEST_F(ResultReceiversTest, APurchaseAnswerCallsOnlyTheHandlerOfTheProductAsked) {
    PayCallback* receiver = makePayReceiver();
    Buyer starterPack, tickets, coins;
    starterPack.ask(receiver, "sc001");  // its answer never came
    tickets.ask(receiver, "sc007");
    sendPay("1");
    EXPECT_TRUE(starterPack.results.empty());
    EXPECT_EQ(tickets.results, std::vector<bool>{true});
    EXPECT_EQ(receiver->PayTrue.size(), 1u);

    coins.ask(receiver, "sc004");
    sendPay("0");
    EXPECT_EQ(coins.results, std::vector<bool>{false});
    EXPECT_TRUE(starterPack.results.empty());

    // A handler that does not remove itself is still called only once.
    std::vector<bool> calls;
    // Nothing calls doCharge here, so registering alone makes sc011 the product the next answer is
    // for. The second answer finds it gone and is logged; it does not fall through to sc001, which
    // is still waiting.
    receiver->PayTrue.add("sc011", [&calls](bool ok) { calls.push_back(ok); });
    sendPay("1");
    sendPay("1");
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_TRUE(engine::Debug::contains("no screen waiting"));

    // sc001 is registered a second time although its first handler was never answered. One result
    // and an empty list mean that the old registration neither runs too nor stays behind.
    starterPack.ask(receiver, "sc001");
    sendPay("1");
    EXPECT_EQ(starterPack.results, std::vector<bool>{true});
    EXPECT_TRUE(receiver->PayTrue.empty());
}

TEST_F(ResultReceiversTest, APurchaseAnswerWithNoScreenWaitingIsLogged) {
    makePayReceiver();
    sendPay("1");
    EXPECT_TRUE(Debug::contains("no screen waiting"));
}

TEST_F(ResultReceiversTest, ReceiversAreKeptWhenTheyWakeAndSurviveSceneLoads) {
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack(), nullptr);
    EXPECT_EQ(PayCallback::GetinstancePayCallBack(), nullptr);
    useScratchAssets();
    writeAsset("scenes/first.json", R"({"objects": [
        {"name": "AdVedioCallBack", "components": [{"type": "AdVedioCallBack"}]},
        {"name": "PayCallback", "components": [{"type": "PayCallback"}]}]})");
    writeAsset("scenes/second.json", R"({"objects": [{"name": "Menu"}]})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("first"));
    AdVedioCallBack* video = AdVedioCallBack::GetinstanceCallBack();
    PayCallback* pay = PayCallback::GetinstancePayCallBack();
    ASSERT_NE(video, nullptr);
    ASSERT_NE(pay, nullptr);
    EXPECT_TRUE(Debug::contains("initSdk()"));

    // The second scene holds neither receiver, so the same pointers after the load mean the
    // objects were carried over, and the answers below show that they still work.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("second"));
    step();
    ASSERT_EQ(AdVedioCallBack::GetinstanceCallBack(), video);
    ASSERT_EQ(PayCallback::GetinstancePayCallBack(), pay);
    Screen watch;
    Buyer buy;
    video->setADid(3);
    watch.ask(video->AdTrue);
    buy.ask(pay, "sc003");
    sendVideo("1");
    sendVideo("2_3");
    sendPay("1");
    EXPECT_EQ(watch.results, std::vector<bool>{true});
    EXPECT_EQ(buy.results, std::vector<bool>{true});
}

TEST_F(ResultReceiversTest, ASecondCopyRemovesItselfAndTheFirstKeepsTheHandlers) {
    AdVedioCallBack* first = makeVideoReceiver();
    PayCallback* firstPay = makePayReceiver();
    // Drops the initSdk() line of the first receiver, so the check below speaks only of the
    // copies.
    Debug::clear();
    makeVideoReceiver();
    makePayReceiver();
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack(), first);
    EXPECT_EQ(PayCallback::GetinstancePayCallBack(), firstPay);
    EXPECT_FALSE(Debug::contains("initSdk()"));
    step();
    Screen screen;
    first->setADid(2);
    screen.ask(first->AdTrue);
    sendVideo("2_2");
    EXPECT_EQ(screen.results, std::vector<bool>{false});
}

TEST_F(ResultReceiversTest, OnAndroidTheKitAnswersTheReceiversItWasToldAbout) {
    // Comes before the receivers are made, because the kit learns their names while the video
    // receiver wakes.
    KestronaTools::Platform::setAndroid(true);
    AdVedioCallBack* video = makeVideoReceiver();
    PayCallback* pay = makePayReceiver();
    ASSERT_EQ(PublisherKit::videoReceiver(), "AdVedioCallBack");
    ASSERT_EQ(PublisherKit::payReceiver(), "PayCallback");

    // A screen asks for video 9 and a premium case.
    Screen watch;
    Buyer buy;
    video->setADid(9);
    watch.ask(video->AdTrue);
    OrvelSDK::newShowAd(9, -1);
    buy.ask(pay, "sc011");
    EXPECT_EQ(PublisherKit::callsTo("newShowAd").size(), 1u);
    EXPECT_EQ(PublisherKit::callsTo("doChargeForString").size(), 1u);

    EXPECT_TRUE(PublisherKit::sendVideoResult("1"));
    EXPECT_TRUE(PublisherKit::sendVideoResult("2_9"));
    EXPECT_TRUE(PublisherKit::sendPayResult("0"));
    EXPECT_EQ(watch.results, std::vector<bool>{true});
    EXPECT_EQ(buy.results, std::vector<bool>{false});
}

TEST_F(ResultReceiversTest, AKitThatFailsToStartStillLeavesTheVideoReceiverInPlace) {
    KestronaTools::Platform::setAndroid(true);
    PublisherKit::setFailure("init", "kit missing its service");
    // The error stays inside initSdk, so the receiver finishes waking and is still the instance;
    // answers sent by name reach it.
    AdVedioCallBack* video = makeVideoReceiver();
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack(), video);
    EXPECT_TRUE(Debug::contains("initSdk failed on the Android side: kit missing its service"));
    Screen screen;
    video->setADid(1);
    screen.ask(video->AdTrue);
    sendVideo("0_1");
    EXPECT_EQ(screen.results, std::vector<bool>{false});
}

TEST_F(ResultReceiversTest, TheKitCannotAnswerBeforeItWasToldTheReceivers) {
    makeVideoReceiver();  // off Android: the kit is never started
    // With no names given, the kit has nobody to send to and reports false, even though a video
    // receiver exists.
    EXPECT_FALSE(PublisherKit::sendVideoResult("1"));
    EXPECT_FALSE(PublisherKit::sendPayResult("1"));
}

}  // namespace

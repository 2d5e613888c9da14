/*
 * Checks how a PendingRequests object keeps what a screen has asked for, a video by id or a
 * purchase by product, until a receiver passes on the answer. An ask registers a handler at
 * AdVedioCallBack or PayCallback and calls the kit; a text sent to the receiver by name runs the
 * handler, which records a granted or refused result in the fixture. Both receivers are made anew
 * for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "services/PendingRequests.h"
#include "support/EngineFixture.h"

using engine::Debug;
using engine::PublisherKit;

namespace {

class PendingRequestsTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        KestronaTools::Platform::setAndroid(true);  // so the kit takes and records the asks
        video = engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        pay = engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
        // The video receiver starts the kit when it wakes, and those calls are dropped here so
        // that the tests count nothing but their own asks.
        PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }
    // Answers are plain texts: 1 marks the reward point, 2_ with an id says that video was closed.
    // The reward is settled at the close, so 1 alone calls no handler.
    static void videoAnswer(const std::string& text) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", text));
    }
    static void payAnswer(const std::string& text) { EXPECT_TRUE(engine::SendMessage("PayCallback", "handleResult", text)); }
    static size_t kitCalls(const std::string& method) { return PublisherKit::callsTo(method).size(); }
    // An answer that records what was on screen when it was asked.
    PendingRequests::Answer recordFor(const std::string& onScreen) {
        // The text is copied into the handler, so a later change on screen cannot alter it: asked
        // with bike04 and granted, it records bike04 granted. The list belongs to the fixture and
        // outlives a destroyed screen.
        return [this, onScreen](bool granted) { answers.push_back(onScreen + (granted ? " granted" : " refused")); };
    }

    AdVedioCallBack* video = nullptr;
    PayCallback* pay = nullptr;
    std::vector<std::string> answers;
};

TEST_F(PendingRequestsTest, ARepeatTapWhileAVideoIsOutAsksNothingAndTheAnswerKeepsWhatWasShown) {
    PendingRequests screen("Garage", "the garage's");
    ASSERT_TRUE(screen.askVideo(10, recordFor("bike04")));
    EXPECT_TRUE(screen.videoPending(10));
    // Refused while the first ask is out: the handler for bike05 is not registered, and the kit
    // sees one call.
    EXPECT_FALSE(screen.askVideo(10, recordFor("bike05")));
    EXPECT_EQ(kitCalls("newShowAd"), 1u);
    EXPECT_EQ(video->AdTrue.size(), 1u);
    EXPECT_EQ(video->ADid(), 10);

    videoAnswer("1");
    videoAnswer("2_10");
    // The second pair finds no handler left, so a repeated answer pays nothing.
    videoAnswer("1");
    videoAnswer("2_10");
    EXPECT_EQ(answers, std::vector<std::string>{"bike04 granted"});
    EXPECT_FALSE(screen.videoPending(10));
    EXPECT_TRUE(video->AdTrue.empty());
}

TEST_F(PendingRequestsTest, AnUnwatchedVideoIsToldOnceAndMayBeAskedAgain) {
    PendingRequests screen("Garage", "the garage's");
    ASSERT_TRUE(screen.askVideo(5, recordFor("top speed")));
    // A close without a 1 before it counts as unwatched. It also ends the request, so the same id
    // can be asked again.
    videoAnswer("2_5");
    EXPECT_EQ(answers, std::vector<std::string>{"top speed refused"});
    ASSERT_TRUE(screen.askVideo(5, recordFor("braking")));
    videoAnswer("1");
    videoAnswer("2_5");
    EXPECT_EQ(answers, (std::vector<std::string>{"top speed refused", "braking granted"}));
}

// The receiver answers the video asked last; a request it no longer stands at gets nothing,
// whether another id was asked since or the same id again by someone else.
TEST_F(PendingRequestsTest, AnAnswerToALaterRequestGrantsNothingToTheEarlierOne) {
    struct Case {
        const char* name;
        int32_t laterId;
    };
    for (const Case& c : {Case{"another id", 4}, Case{"the same id", 10}}) {
        SCOPED_TRACE(c.name);
        answers.clear();
        Debug::clear();
        PendingRequests screen("Garage", "the garage's");
        ASSERT_TRUE(screen.askVideo(10, recordFor("bike04")));
        // In the second case the id is 10 again, so comparing ids would not tell the two requests
        // apart; the request still has to notice that the receiver has moved on. Its handler is
        // removed and a line is logged, but nothing is granted.
        video->setADid(c.laterId);  // another screen asked for its video meanwhile
        videoAnswer("1");
        videoAnswer("2_" + std::to_string(c.laterId));
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(video->AdTrue.empty());
        EXPECT_FALSE(screen.videoPending(10));
        EXPECT_TRUE(Debug::contains("Garage: the answer is for video " + std::to_string(c.laterId) +
                                    ", not the garage's; nothing is granted"));
    }
}

TEST_F(PendingRequestsTest, TwoVideosOfOneScreenAreTwoRequestsAndOnlyTheLastAskedIsPaid) {
    PendingRequests screen("Garage", "the garage's");
    ASSERT_TRUE(screen.askVideo(10, recordFor("discount")));
    ASSERT_TRUE(screen.askVideo(12, recordFor("free bike")));
    // The close of video 12 clears both handlers: the one for 12 is granted, the one for 10 gets
    // no result at all, not even a refusal.
    videoAnswer("1");
    videoAnswer("2_12");
    EXPECT_EQ(answers, std::vector<std::string>{"free bike granted"});
    EXPECT_FALSE(screen.anyPending());
}

TEST_F(PendingRequestsTest, AnAnswerAfterTheOfferWasGivenUpGrantsNothing) {
    PendingRequests screen("Garage", "the garage's");
    ASSERT_TRUE(screen.askVideo(10, recordFor("given up")));
    ASSERT_TRUE(screen.askPurchase("sc002", recordFor("coins")));
    // Giving up takes the handlers out of both receivers, unlike destroying the object, which
    // leaves them in place, as the next test shows.
    screen.dropAll();
    EXPECT_TRUE(video->AdTrue.empty());
    EXPECT_TRUE(pay->PayTrue.empty());
    videoAnswer("1");
    videoAnswer("2_10");
    payAnswer("1");
    EXPECT_TRUE(answers.empty());
}

// The screen that asked is gone (closed, or its scene unloaded): what the player watched or paid
// for still reaches the ask, once.
TEST_F(PendingRequestsTest, AWatchedVideoAndAPaidPurchaseStillReachTheirAskAfterTheScreenIsGone) {
    auto screen = std::make_unique<PendingRequests>("Garage", "the garage's");
    ASSERT_TRUE(screen->askVideo(10, recordFor("discount")));
    ASSERT_TRUE(screen->askPurchase("sc002", recordFor("coins")));
    screen.reset();
    videoAnswer("1");
    videoAnswer("2_10");
    payAnswer("1");
    EXPECT_EQ(answers, (std::vector<std::string>{"discount granted", "coins granted"}));
    EXPECT_TRUE(video->AdTrue.empty());
    EXPECT_TRUE(pay->PayTrue.empty());
    videoAnswer("1");
    videoAnswer("2_10");
    payAnswer("1");
    EXPECT_EQ(answers.size(), 2u) << "one video, one purchase, each pays once";
}

// Off Android, or when the kit refuses the call, no answer will come: the next tap asks again,
// bound to what is on screen then, and still one answer pays once.
TEST_F(PendingRequestsTest, AnAskThatNeverReachedTheKitMayBeRepeated) {
    PublisherKit::setFailure("newShowAd", "activity gone");
    PendingRequests screen("Garage", "the garage's");
    // The ask reports true although the kit raised an error, but it is not pending afterwards. The
    // next ask takes its handler's place, so one stays registered, while the kit count of 2
    // includes the failed call.
    ASSERT_TRUE(screen.askVideo(5, recordFor("top speed")));
    EXPECT_FALSE(screen.videoPending(5));
    PublisherKit::clearFailure("newShowAd");
    ASSERT_TRUE(screen.askVideo(5, recordFor("handling")));
    EXPECT_TRUE(screen.videoPending(5));
    EXPECT_EQ(video->AdTrue.size(), 1u);
    EXPECT_EQ(kitCalls("newShowAd"), 2u);
    videoAnswer("1");
    videoAnswer("2_5");
    EXPECT_EQ(answers, std::vector<std::string>{"handling granted"});
}

TEST_F(PendingRequestsTest, WithoutAReceiverNothingIsAsked) {
    // video and pay point at destroyed components from here on and must not be used again in this
    // test.
    engine::DestroyImmediate(video->gameObject());
    engine::DestroyImmediate(pay->gameObject());
    PendingRequests screen("Garage", "the garage's");
    EXPECT_FALSE(screen.askVideo(10, recordFor("bike")));
    EXPECT_FALSE(screen.askPurchase("sc001", recordFor("pack")));
    EXPECT_TRUE(Debug::contains("Garage: there is no video receiver, so no video can be asked for"));
    EXPECT_TRUE(Debug::contains("Garage: there is no purchase receiver, so nothing can be bought"));
    EXPECT_EQ(kitCalls("newShowAd"), 0u);
    EXPECT_EQ(kitCalls("doChargeForString"), 0u);
}

TEST_F(PendingRequestsTest, APurchaseIsAskedOncePerProductAndAnsweredByItsOwnProduct) {
    PendingRequests store("Store", "the store's");
    ASSERT_TRUE(store.askPurchase("sc002", recordFor("small pack")));
    EXPECT_FALSE(store.askPurchase("sc002", recordFor("small pack again")));
    EXPECT_EQ(kitCalls("doChargeForString"), 1u);
    ASSERT_TRUE(store.askPurchase("sc007", recordFor("tickets")));
    payAnswer("1");  // about the product asked last
    EXPECT_EQ(answers, std::vector<std::string>{"tickets granted"});
    EXPECT_TRUE(store.purchasePending("sc002"));
    EXPECT_FALSE(store.purchasePending("sc007"));

    // sc002 is still waiting here and would refuse a second ask; dropping it removes its handler
    // and makes room for a new one.
    store.dropPurchase("sc002");
    EXPECT_TRUE(pay->PayTrue.empty());
    ASSERT_TRUE(store.askPurchase("sc002", recordFor("small pack, later")));
    payAnswer("0");
    EXPECT_EQ(answers, (std::vector<std::string>{"tickets granted", "small pack, later refused"}));
}

}  // namespace

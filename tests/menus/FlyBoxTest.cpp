/*
 * Checks the fly box offer: how its amount is worked out, when its icon appears, and what
 * claiming, closing or watching a video does to the coins. Time passes only through seconds(),
 * which turns seconds into frames, so the waits are exact. A video tap goes out as recorded
 * PublisherKit calls, and the answer comes back as text messages to the AdVedioCallBack object.
 * The tests play the publisher's side by sending those messages themselves.
 */
#include <string>
#include <vector>

#include "core/DataController.h"
#include "menus/FlyBox.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::PublisherKit;

struct AmountCase {
    int32_t level;
    int32_t multiplier;
    int32_t amount;
};

class FlyBoxAmountTest : public ::testing::TestWithParam<AmountCase> {};

// Whole part of level x 0.995 x multiplier, in single precision.
TEST_P(FlyBoxAmountTest, TheOfferFollowsThePlayerLevel) {
    const AmountCase c = GetParam();
    EXPECT_EQ(FlyBox::amountFor(c.level, c.multiplier), c.amount);
}

// Level 1 with 500 gives 497.5, and the fraction is dropped to leave 497. Level 10 gives 4975 and
// not ten times 497, so the cut comes after the multiplication. Level 0 offers nothing.
INSTANTIATE_TEST_SUITE_P(Levels, FlyBoxAmountTest,
                         ::testing::Values(AmountCase{1, 500, 497}, AmountCase{1, 1000, 995}, AmountCase{10, 500, 4975},
                                           AmountCase{10, 1000, 9950}, AmountCase{0, 1000, 0}));

// The shipped fly box in the menu, with the video receiver of the boot scene.
class FlyBoxTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);
        // The receiver exists before the box does, and its object name has to match the one that
        // video() sends to.
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        box = engine::Instantiate("UI/Menu/FlyBox")->GetComponent<FlyBox>();
        ASSERT_NE(box, nullptr);
        step();
        // Calls made while the box was starting are thrown away, so the tests can compare the full
        // list of calls.
        PublisherKit::clearCalls();
    }
    void TearDown() override {
        // The platform setting is static and would otherwise carry over into the next test.
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    // Sixty steps make a second. Adding a half rounds to the nearest step instead of cutting: 19.5
    // becomes 1170 steps and 10.1 becomes 606.
    void seconds(float s) { step(static_cast<int>(s * 60 + 0.5f)); }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(box->gameObject()); }
    static int32_t coins() { return DataController::instance()->coins(); }
    static void video(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer));
    }
    // Turns each recorded call into its argument texts, so one comparison covers the number of
    // calls, their order and their contents.
    static std::vector<std::vector<std::string>> kitCalls(const std::string& method) {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : PublisherKit::callsTo(method)) out.push_back(c.argumentTexts());
        return out;
    }
    // Waits for the icon and opens the panel.
    void open() {
        seconds(FlyBox::kFirstIconSeconds);
        ASSERT_TRUE(ui().tap("icon"));
    }

    FlyBox* box = nullptr;
};

TEST_F(FlyBoxTest, TheIconAppearsTwentySecondsAfterTheBoxIsShown) {
    seconds(19.5f);
    EXPECT_FALSE(ui().shown("icon"));
    seconds(0.6f);
    EXPECT_TRUE(ui().shown("icon"));
    // Hiding and showing the box starts the wait over. The icon is still missing 19.5 seconds
    // later, although over 39 have passed since the first showing.
    box->gameObject()->SetActive(false);
    box->gameObject()->SetActive(true);
    EXPECT_FALSE(ui().shown("icon"));
    seconds(19.5f);
    EXPECT_FALSE(ui().shown("icon"));
}

TEST_F(FlyBoxTest, TheIconOpensAPanelWithTheLevelAmountAndFiveTimesIt) {
    open();
    EXPECT_FALSE(ui().shown("icon"));
    EXPECT_TRUE(ui().shown("TK"));
    // Both multipliers are allowed, 500 and 1000, so at level 1 the amount is one of two. The
    // texts below are compared with num itself, giving 2485 or 4975 for the video.
    EXPECT_TRUE(box->num == 497 || box->num == 995) << box->num;
    EXPECT_EQ(ui().text("TK/panel/claim/amount"), std::to_string(box->num) + "C");
    EXPECT_EQ(ui().text("TK/panel/video/amount"), std::to_string(5 * box->num) + "C");
}

TEST_F(FlyBoxTest, ClaimingPaysTheAmountAndTheIconReturnsAfterTenAndAgainAfterSixtySeconds) {
    open();
    const int32_t before = coins();
    ASSERT_TRUE(ui().tap("TK/panel/claim"));
    EXPECT_EQ(coins(), before + box->num);
    EXPECT_FALSE(ui().shown("TK"));
    EXPECT_EQ(kitCalls("commonLog"), (std::vector<std::vector<std::string>>{{"newspaper", ""}}));
    seconds(10.1f);
    EXPECT_TRUE(ui().shown("icon"));
    ASSERT_TRUE(ui().tap("icon"));
    // Closing hides the icon 10.1 seconds after the claim. The 50 seconds that follow bring the
    // time since the claim to 60.1, just past its second showing.
    ASSERT_TRUE(ui().tap("TK/panel/close"));
    EXPECT_FALSE(ui().shown("icon"));
    // The claim's own sixty-second showing comes at its time, before the close's.
    seconds(50);
    EXPECT_TRUE(ui().shown("icon"));
}

TEST_F(FlyBoxTest, AWatchedVideoPaysFiveTimesTheAmountOnce) {
    open();
    const int32_t before = coins();
    ASSERT_TRUE(ui().tap("TK/panel/video"));
    ASSERT_TRUE(ui().tap("TK/panel/video"));  // again before the answer: nothing more is asked
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack()->ADid(), FlyBox::kVideoId);
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{"13", "-1"}}));
    EXPECT_EQ(kitCalls("commonLog"), (std::vector<std::vector<std::string>>{{"newspaper_video", ""}}));
    // Payment takes both answers in this order. The 13 in the second is the number that newShowAd
    // was called with.
    video("1");
    video("2_13");
    EXPECT_EQ(coins(), before + 5 * box->num);
    EXPECT_FALSE(ui().shown("TK"));
    // The request has been used up by now, so the same two answers must leave the coins as they
    // are.
    video("1");
    video("2_13");
    EXPECT_EQ(coins(), before + 5 * box->num);
}

TEST_F(FlyBoxTest, AnUnwatchedVideoPaysNothingAndLeavesThePanelOpen) {
    open();
    const int32_t before = coins();
    ASSERT_TRUE(ui().tap("TK/panel/video"));
    // Without the "1" before it, this answer ends the video unpaid. AdTrue must be empty
    // afterwards, so that a later video can't pay for this one.
    video("2_13");
    EXPECT_EQ(coins(), before);
    EXPECT_TRUE(ui().shown("TK"));
    EXPECT_TRUE(AdVedioCallBack::GetinstanceCallBack()->AdTrue.empty());
}

}  // namespace

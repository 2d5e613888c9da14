/*
 * Follows the popup through its life: display sets the texts and drops old buttons, addButton
 * takes buttons from a pool of three, and the popup opens at the end of the frame. Closing it by
 * whatever way gives the buttons back before an action runs. Callers therefore have to call
 * display first and add the buttons afterwards, within the same frame. The tests watch the two
 * button lists, the recorded sounds and the actions that ran.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/GameColors.h"
#include "menus/PopupController.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race/RaceHooks.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::AudioLog;

class PopupTest : public testsupport::EngineFixture {
public:
    // The sound controller is created as well, because the tests count the "popup" and "click"
    // sounds. The log is cleared last so that those counts start at zero.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Instantiate("Data/MenuSoundController");
        engine::GameObject* root = engine::Instantiate("UI/Popup");
        ASSERT_NE(root, nullptr);
        popup = root->GetComponent<PopupController>();
        ASSERT_EQ(PopupController::instance(), popup);
        step(60);  // past the sound pools' shortest repeat interval
        AudioLog::clear();
    }

    // Rooted at the popup's own object, so paths begin at "container".
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(popup->gameObject()); }
    // Pooled buttons are named by number from 0 to 2 and can be fetched while switched off, which
    // the pool check depends on.
    engine::GameObject* pooled(int i) const { return ui().object("container/buttons/" + std::to_string(i)); }

    // Every pooled button is free and switched off, none is in use.
    void expectPoolWhole() const {
        // Checks both lists and the objects themselves, since a button could be back in the free
        // list and still be visible.
        EXPECT_EQ(popup->usableButtons.size(), 3u);
        EXPECT_TRUE(popup->activeButtons.empty());
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(pooled(i)->activeSelf()) << "button " << i;
    }

    // Opens a two-button popup as callers do and lets the frame end.
    void openQuestion(std::function<void()> onNo, std::function<void()> onYes) {
        // display comes first because it discards buttons that are already there. The first button
        // added takes pool object 0 and the second takes 1, which is why the tests tap "No" at
        // buttons/0 and "Yes" at buttons/1.
        PopupController::display("Title", "Message");
        PopupController::addButton("No", std::move(onNo), PopupButtonColor::GRAY);
        PopupController::addButton("Yes", std::move(onYes), PopupButtonColor::YELLOW);
        step();
        ASSERT_TRUE(PopupController::isOpen());
    }

    PopupController* popup = nullptr;
    // The captions of the actions that ran, in order. Actions append to it, so an action that runs
    // twice or wrongly shows up.
    std::vector<std::string> ran;
};

// Records whether the popup counted as open in the same frame in which display was called.
class DisplayProbe final : public engine::Component {
public:
    // Calls display from inside a running frame, as game code would, which a test body between
    // frames cannot do.
    void update() override {
        PopupController::display("Probe", "in frame");
        openInUpdate = PopupController::isOpen();
    }
    void lateUpdate() override {
        openInLateUpdate = PopupController::isOpen();
        // Switches itself off after one frame; otherwise the next step would call display again
        // and replace the popup under test.
        setEnabled(false);
    }
    // Both flags start as true so that the test fails if the probe never ran.
    bool openInUpdate = true;
    bool openInLateUpdate = true;
};

TEST_F(PopupTest, OpensAtTheEndOfTheFrameOfDisplayWithItsTextsAndSound) {
    auto* probe = engine::GameObject::create("Probe")->AddComponent<DisplayProbe>();
    step();
    EXPECT_FALSE(probe->openInUpdate);
    // Even lateUpdate still sees the popup closed, so it opens after that phase of the same frame.
    EXPECT_FALSE(probe->openInLateUpdate);
    EXPECT_TRUE(PopupController::isOpen());
    EXPECT_EQ(ui().text("container/title"), "Probe");
    EXPECT_EQ(ui().text("container/message"), "in frame");
    EXPECT_EQ(AudioLog::count("popup"), 1u);

    PopupController::display("Next", "between frames");
    // A new display closes the open popup at once, but the old texts stay until the next opening
    // writes the new ones.
    EXPECT_FALSE(PopupController::isOpen());
    EXPECT_EQ(ui().text("container/title"), "Probe");
    step();
    EXPECT_TRUE(PopupController::isOpen());
    EXPECT_EQ(ui().text("container/title"), "Next");
}

TEST_F(PopupTest, ButtonsShowLeftToRightInTheirColours) {
    openQuestion(nullptr, nullptr);
    ASSERT_EQ(popup->activeButtons.size(), 2u);
    // The active list keeps the order in which the buttons were added.
    const PopupButton& no = popup->activeButtons[0];
    const PopupButton& yes = popup->activeButtons[1];
    EXPECT_EQ(no.buttonLabel->text, "No");
    EXPECT_EQ(no.buttonSprite->sprite, popup->graySprite);
    EXPECT_EQ(no.buttonLabel->color, GameColors::popupButtonGray);
    EXPECT_EQ(yes.buttonLabel->text, "Yes");
    EXPECT_EQ(yes.buttonSprite->sprite, popup->yellowSprite);
    EXPECT_EQ(yes.buttonLabel->color, GameColors::popupButtonYellow);
    // The sibling index decides the place in the row, so the button added first must have the
    // lower one.
    EXPECT_LT(no.gameObject->siblingIndex(), yes.gameObject->siblingIndex());
    EXPECT_TRUE(no.gameObject->activeInHierarchy());
    EXPECT_TRUE(yes.gameObject->activeInHierarchy());
    // Two of the three buttons are in use, which leaves one free.
    EXPECT_EQ(popup->usableButtons.size(), 1u);
}

// Every way a popup closes leaves the pool whole; only a button's own click runs its action.
struct ClosePath {
    // One way to close an open two-button popup, together with the actions and the number of click
    // sounds it should cause.
    const char* name;
    std::function<void(PopupTest&)> close;
    std::vector<std::string> ran;
    size_t clicks;
};

// GoogleTest finds this function by argument lookup and prints the case name. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ClosePath& c, std::ostream* os) { *os << c.name; }

class PopupClosePathTest : public PopupTest, public ::testing::WithParamInterface<ClosePath> {};

TEST_P(PopupClosePathTest, LeavesThePoolWholeAndRunsOnlyTheTappedAction) {
    openQuestion([this] { ran.push_back("no"); }, [this] { ran.push_back("yes"); });
    // The pool is checked right after closing, without a step in between, because the buttons must
    // be back immediately.
    GetParam().close(*this);
    EXPECT_FALSE(PopupController::isOpen());
    expectPoolWhole();
    EXPECT_EQ(ran, GetParam().ran);
    EXPECT_EQ(AudioLog::count("click"), GetParam().clicks);
    // One more frame shows that closing left no opening pending.
    step();
    EXPECT_FALSE(PopupController::isOpen());
}

// The close control clicks but runs no action, and hide is silent as well. Hiding twice must not
// return the buttons twice, which would leave more than three in the free list.
INSTANTIATE_TEST_SUITE_P(
    Paths, PopupClosePathTest,
    ::testing::Values(
        ClosePath{"YellowButton", [](PopupTest& t) { EXPECT_TRUE(t.ui().tap("container/buttons/1")); }, {"yes"}, 1},
        ClosePath{"GrayButton", [](PopupTest& t) { EXPECT_TRUE(t.ui().tap("container/buttons/0")); }, {"no"}, 1},
        ClosePath{"CloseControl", [](PopupTest& t) { EXPECT_TRUE(t.ui().tap("container/closeButton")); }, {}, 1},
        ClosePath{"Hide", [](PopupTest&) { PopupController::hide(); }, {}, 0},
        ClosePath{"HideTwice", [](PopupTest&) { PopupController::hide(); PopupController::hide(); }, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupTest, AButtonWithoutActionOnlyCloses) {
    PopupController::display("Title", "Message");
    // A null action is allowed; the tap must close the popup without trying to call it.
    PopupController::addButton("OK", nullptr, PopupButtonColor::YELLOW);
    step();
    EXPECT_TRUE(ui().tap("container/buttons/0"));
    EXPECT_FALSE(PopupController::isOpen());
    expectPoolWhole();
}

TEST_F(PopupTest, DisplayOverAnOpenPopupDiscardsItsButtonsWithoutRunningThem) {
    openQuestion([this] { ran.push_back("no"); }, [this] { ran.push_back("yes"); });
    PopupController::display("Second", "popup");
    // The two old buttons are back before the frame ends, so the new popup can draw on all three.
    expectPoolWhole();
    PopupController::addButton("OK", [this] { ran.push_back("ok"); }, PopupButtonColor::YELLOW);
    step();
    ASSERT_EQ(popup->activeButtons.size(), 1u);
    EXPECT_EQ(popup->activeButtons[0].buttonLabel->text, "OK");
    EXPECT_TRUE(popup->activeButtons[0].button()->click());
    // Neither "no" nor "yes" appears: replacing a popup counts as neither answer.
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    expectPoolWhole();
}

// The tapped button closes the popup and empties the active list before it calls its action. In
// the other order, the closing would sweep away the popup that the action had just set up.
TEST_F(PopupTest, AnActionMayOpenTheNextPopupWithThePoolAlreadyWhole) {
    size_t freeWhenRun = 0;
    openQuestion(nullptr, [&] {
        // Must read 3 here. The counter starts at 0, so an action that never ran would fail the
        // check as well.
        freeWhenRun = popup->usableButtons.size();
        PopupController::display("Chained", "next");
        PopupController::addButton("Go", [this] { ran.push_back("go"); }, PopupButtonColor::YELLOW);
    });
    EXPECT_TRUE(ui().tap("container/buttons/1"));
    EXPECT_EQ(freeWhenRun, 3u);
    step();
    EXPECT_TRUE(PopupController::isOpen());
    EXPECT_EQ(ui().text("container/title"), "Chained");
    ASSERT_EQ(popup->activeButtons.size(), 1u);
    EXPECT_TRUE(popup->activeButtons[0].button()->click());
    EXPECT_EQ(ran, std::vector<std::string>{"go"});
    expectPoolWhole();
}

// The second display drops button A along with the first texts. Only one opening happens at the
// end of the frame, so the sound plays once.
TEST_F(PopupTest, TwoDisplaysInOneFrameShowTheSecond) {
    PopupController::display("First", "one");
    PopupController::addButton("A", nullptr, PopupButtonColor::GRAY);
    PopupController::display("Second", "two");
    PopupController::addButton("B", nullptr, PopupButtonColor::YELLOW);
    step();
    EXPECT_EQ(ui().text("container/title"), "Second");
    EXPECT_EQ(ui().text("container/message"), "two");
    ASSERT_EQ(popup->activeButtons.size(), 1u);
    EXPECT_EQ(popup->activeButtons[0].buttonLabel->text, "B");
    EXPECT_EQ(AudioLog::count("popup"), 1u);
}

TEST_F(PopupTest, APopupClosedInItsOpeningFrameStaysClosed) {
    PopupController::display("Gone", "before it showed");
    PopupController::addButton("OK", nullptr, PopupButtonColor::YELLOW);
    // Hiding before the frame ends has to cancel the pending opening, not merely close what is
    // visible. No opening means no sound either.
    PopupController::hide();
    step();
    EXPECT_FALSE(PopupController::isOpen());
    expectPoolWhole();
    EXPECT_EQ(AudioLog::count("popup"), 0u);
}

TEST_F(PopupTest, AnEmptyPoolLogsAndAddsNothing) {
    PopupController::display("Many", "buttons");
    for (const char* caption : {"1", "2", "3"}) PopupController::addButton(caption, nullptr, PopupButtonColor::GRAY);
    // Cleared here so that the message found below comes from the fourth button and not from the
    // first three.
    engine::Debug::clear();
    PopupController::addButton("4", [this] { ran.push_back("4"); }, PopupButtonColor::YELLOW);
    EXPECT_TRUE(engine::Debug::contains("no free button for '4'"));
    step();
    // The refused button does not spoil the popup, which still opens with the three it got.
    EXPECT_EQ(popup->activeButtons.size(), 3u);
    EXPECT_TRUE(popup->usableButtons.empty());
    PopupController::hide();
    expectPoolWhole();
    EXPECT_TRUE(ran.empty());
}

TEST_F(PopupTest, WithoutAPopupTheOperationsLogAndDoNothing) {
    // Destroyed at once, without waiting for a frame, so instance() is already null on the next
    // line. The static calls then have to cope without a popup.
    engine::DestroyImmediate(popup->gameObject());
    EXPECT_EQ(PopupController::instance(), nullptr);
    PopupController::display("Nobody", "here");
    PopupController::addButton("OK", nullptr, PopupButtonColor::YELLOW);
    PopupController::hide();
    EXPECT_FALSE(PopupController::isOpen());
    EXPECT_TRUE(engine::Debug::contains("PopupController.display: no popup in this scene"));
}

// The race asks by term; the popup words the texts and buttons in the current language.
TEST_F(PopupTest, RaceHooksShowWordedPopups) {
    // The hooks are set while a popup exists and are empty once it is gone, so the race has to
    // test them before calling.
    ASSERT_TRUE(RaceHooks::showPopup);
    ASSERT_TRUE(RaceHooks::showConfirmPopup);
    // The arguments are terms, not texts: "connectionlost" appears as "Connection lost".
    RaceHooks::showPopup("connectionlost", "youaredisconnected", [this] { ran.push_back("home"); });
    step();
    EXPECT_EQ(ui().text("container/title"), "Connection lost");
    ASSERT_EQ(popup->activeButtons.size(), 1u);
    EXPECT_EQ(popup->activeButtons[0].buttonLabel->text, "OK");
    EXPECT_EQ(popup->activeButtons[0].buttonSprite->sprite, popup->yellowSprite);
    EXPECT_TRUE(popup->activeButtons[0].button()->click());
    EXPECT_EQ(ran, std::vector<std::string>{"home"});

    // The first caption becomes the gray button and the second the yellow one. The action belongs
    // to the yellow one, so pressing "No" leaves the list with only "home" from before.
    RaceHooks::showConfirmPopup("warning", "notenoughcoinsforroom", "no", "yes", [this] { ran.push_back("store"); });
    step();
    ASSERT_EQ(popup->activeButtons.size(), 2u);
    EXPECT_EQ(popup->activeButtons[0].buttonLabel->text, "No");
    EXPECT_EQ(popup->activeButtons[0].buttonSprite->sprite, popup->graySprite);
    EXPECT_EQ(popup->activeButtons[1].buttonLabel->text, "Yes");
    EXPECT_TRUE(popup->activeButtons[0].button()->click());
    EXPECT_EQ(ran, std::vector<std::string>{"home"});
    expectPoolWhole();

    engine::DestroyImmediate(popup->gameObject());
    EXPECT_FALSE(RaceHooks::showPopup);
    EXPECT_FALSE(RaceHooks::showConfirmPopup);
}

}  // namespace

/*
 * Drives the game-service panel by button presses and by raising the kit's events, then checks the
 * panel's widgets, the recorded kit calls and the stored sign-in state. Pressing a button only
 * sends a request; the player becomes signed in when the success event arrives, and a page asked
 * for earlier opens at that moment. Much of this state is static, so the fixture resets it around
 * each test and forgets the calls made while the panel starts up.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Utilities.h"
#include "menus/MenuScreens.h"
#include "menus/PlayCenterController.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// The shipped game-service panel on an Android stand-in, so the kit calls are recorded; the kit
// itself answers nothing, so the player counts as signed in only through its messages.
class PlayCenterTest : public testsupport::EngineFixture {
protected:
    // The platform is switched to Android before the panel is created, so the panel's start
    // already runs against the recording kit.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);
        ApplicationData::profileChanged.add([this] { ++profileChanges; });
        panel = engine::Instantiate("UI/Menu/PlayCenter")->GetComponent<PlayCenterController>();
        ASSERT_EQ(PlayCenterController::instance(), panel);
        step();
        // Cleared last, so that calls made while the panel started do not show up in a test's
        // expected list.
        KestronaTools::KitCallLog::clear();
    }
    void TearDown() override {
        // The platform flag is static and would otherwise carry over into tests that run later.
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    static ScreenDriver ui() { return ScreenDriver::find("PlayCenter/container/panel"); }
    // Lists the kit calls in order but leaves out the two queries, isSignedIn and
    // getLocalPlayerInfo, so expectations name only the requests that do something.
    static std::vector<std::string> pgsCalls() {
        std::vector<std::string> out;
        for (const auto& c : KestronaTools::KitCallLog::calls())
            if (c.target == "PGS" && c.method != "isSignedIn" && c.method != "getLocalPlayerInfo") out.push_back(c.method);
        return out;
    }
    // Plays the kit's answer. No test gets signed in without it, because a signIn request alone is
    // merely recorded.
    static void signedInByKit() { KestronaManager::authenticationSucceededEvent.raise("player-1"); }
    // Stores a square picture under its address in advance, so that updatePicture finds it without
    // a download. Each pixel takes four bytes: a size of 9 gives 9 x 9 x 4 = 324 bytes.
    std::string keptPhoto(int size) {
        const std::string url = "https://photos.example/" + std::to_string(size) + ".png";
        engine::Picture p{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size * 4), 200)};
        Utilities::keepPicture(url, std::make_shared<const engine::Picture>(p));
        return url;
    }

    PlayCenterController* panel = nullptr;
    int profileChanges = 0;
};

TEST_F(PlayCenterTest, SignedOutThePanelOffersOnlyTheSignIn) {
    PlayCenterController::display();
    ASSERT_TRUE(PlayCenterController::isOpen());
    EXPECT_EQ(ui().text("name"), "...");
    EXPECT_TRUE(ui().shown("signin"));
    EXPECT_FALSE(ui().shown("signout"));
    EXPECT_EQ(ui().text("signin/label"), "Sign in");
    // A tap returns false when the button cannot be used, so these three lines show that the pages
    // are closed to a signed-out player.
    EXPECT_FALSE(ui().tap("leaderboards"));
    EXPECT_FALSE(ui().tap("achievements"));
    EXPECT_FALSE(ui().tap("quests"));
    EXPECT_EQ(ui().object("photo")->GetComponent<engine::RawImage>()->texture.path, "UI/Menu/PlayCenter/defaultPhoto");
    ASSERT_TRUE(ui().tap("signin"));
    EXPECT_EQ(pgsCalls(), (std::vector<std::string>{"signIn"}));
    ASSERT_TRUE(ui().tap("close"));
    EXPECT_FALSE(PlayCenterController::isOpen());
}

TEST_F(PlayCenterTest, ASignInReportedByTheKitOpensThePagesAndTellsTheStore) {
    // Set beforehand so that the check below proves the sign-in clears an earlier refusal.
    DataController::instance()->setRejectedSignIn(true);
    PlayCenterController::display();
    signedInByKit();
    EXPECT_TRUE(ApplicationData::isLoggedIn);
    EXPECT_FALSE(DataController::instance()->rejectedSignIn());
    EXPECT_EQ(profileChanges, 1);
    EXPECT_FALSE(ui().shown("signin"));
    EXPECT_TRUE(ui().shown("signout"));
    EXPECT_EQ(ui().text("signout/label"), "Sign out");
    EXPECT_TRUE(ui().tap("achievements"));
}

// Calls the handlers directly, since the page buttons cannot be tapped while signed out. The wish
// is kept in taskAfterSignIn and has to be cleared once carried out; otherwise the second success
// message would open the achievements again.
TEST_F(PlayCenterTest, APageAskedForWhileSignedOutOpensOnceAfterTheSignIn) {
    panel->buttonAchievementsClicked();
    EXPECT_EQ(panel->taskAfterSignIn, TaskAfterSignIn::DISPLAYACHIEVEMENTS);
    EXPECT_EQ(pgsCalls(), (std::vector<std::string>{"signIn"}));
    signedInByKit();
    signedInByKit();
    EXPECT_EQ(pgsCalls(), (std::vector<std::string>{"signIn", "showAchievements"}));
    EXPECT_EQ(panel->taskAfterSignIn, TaskAfterSignIn::NONE);

    panel->buttonHighScoresClicked();
    signedInByKit();
    EXPECT_EQ(pgsCalls().back(), "showLeaderboards");
}

TEST_F(PlayCenterTest, TheQuestsButtonNotesItsUseAndAsksForTheQuestsAfterSignIn) {
    panel->buttonQuestsClicked();
    // The use is noted at the press itself, before any sign-in has succeeded.
    EXPECT_EQ(DataController::instance()->featureUsageQuests(), Utilities::currentTimestamp());
    signedInByKit();
    EXPECT_EQ(pgsCalls(), (std::vector<std::string>{"signIn", "showQuestList"}));
}

// The first failure arrives while signed out and must leave no trace: no stored refusal, no
// profile change, no log entry. The same message after a sign-in ends the session.
TEST_F(PlayCenterTest, ASignInFailureMattersOnlyWhileSignedIn) {
    KestronaManager::authenticationFailedEvent.raise(4);
    EXPECT_FALSE(DataController::instance()->rejectedSignIn());
    EXPECT_EQ(profileChanges, 0);
    EXPECT_FALSE(engine::Debug::contains("auth_fail"));
    signedInByKit();
    KestronaManager::authenticationFailedEvent.raise(4);
    EXPECT_FALSE(ApplicationData::isLoggedIn);
    EXPECT_TRUE(DataController::instance()->rejectedSignIn());
    // One change for the sign-in and one for losing it; the first failure added none.
    EXPECT_EQ(profileChanges, 2);
    EXPECT_TRUE(engine::Debug::contains("auth_fail"));
}

// Unlike the button, this message is taken at its word without asking the kit whether the player
// is signed in. The two profile changes are the sign-in and the sign-out.
TEST_F(PlayCenterTest, TheKitsSignOutMessageAlwaysSignsOut) {
    PlayCenterController::display();
    signedInByKit();
    KestronaManager::userSignedOutEvent.raise();
    EXPECT_FALSE(ApplicationData::isLoggedIn);
    EXPECT_TRUE(DataController::instance()->rejectedSignIn());
    EXPECT_TRUE(ui().shown("signin"));
    EXPECT_FALSE(ui().shown("signout"));
    EXPECT_EQ(profileChanges, 2);
}

TEST_F(PlayCenterTest, TheSignOutButtonSignsOutOnlyWhenTheKitSaysSignedIn) {
    PlayCenterController::display();
    signedInByKit();
    ASSERT_TRUE(ui().tap("signout"));
    // This edition's kit never answers that the player is signed in.
    EXPECT_TRUE(ApplicationData::isLoggedIn);
    // The tap went through, but the kit's isSignedIn answer held the handler back, so no request
    // was recorded. That query itself is filtered out by pgsCalls.
    EXPECT_EQ(pgsCalls(), std::vector<std::string>{});
}

// Sizes 8 and 9 sit on either side of the limit. A rejected photo must reach neither the shared
// texture nor the panel, while an accepted one is the same picture object in both.
TEST_F(PlayCenterTest, APhotoOfEightPixelsOrLessIsIgnored) {
    panel->updatePicture(keptPhoto(8));
    EXPECT_EQ(ApplicationData::playerImageTexture, nullptr);
    EXPECT_EQ(ui().object("photo")->GetComponent<engine::RawImage>()->picture, nullptr);
    panel->updatePicture(keptPhoto(9));
    ASSERT_NE(ApplicationData::playerImageTexture, nullptr);
    EXPECT_EQ(ApplicationData::playerImageTexture->width, 9);
    EXPECT_EQ(ui().object("photo")->GetComponent<engine::RawImage>()->picture, ApplicationData::playerImageTexture);
    // No picture was kept under this address, so the earlier photo stays in place.
    panel->updatePicture("http://photos.example/9.png");
    EXPECT_EQ(ApplicationData::playerImageTexture->width, 9);
}

// The panel listens only while it is active. Raising the same event before and after reactivation
// shows that it stops listening and then subscribes again.
TEST_F(PlayCenterTest, ADisabledPanelHearsNoKitMessages) {
    panel->gameObject()->SetActive(false);
    signedInByKit();
    EXPECT_FALSE(ApplicationData::isLoggedIn);
    panel->gameObject()->SetActive(true);
    signedInByKit();
    EXPECT_TRUE(ApplicationData::isLoggedIn);
}

TEST_F(PlayCenterTest, TheMenuShellReachesItThroughItsScreenEntry) {
    // The entry holds callable hooks that are filled only while a panel exists, so it is tested
    // for being set before it is called.
    ASSERT_TRUE(MenuScreens::playCenter.display);
    MenuScreens::playCenter.display();
    EXPECT_TRUE(MenuScreens::playCenter.isOpen());
    MenuScreens::playCenter.hide();
    EXPECT_FALSE(PlayCenterController::isOpen());
    engine::Destroy(panel->gameObject());
    // Destroy takes effect with the frame, so a step is needed before the entry is empty again.
    step();
    EXPECT_FALSE(MenuScreens::playCenter.display);
}

}  // namespace

/*
 * Checks the queue of achievement ids and how it is passed to a game service. Ids are queued
 * first; unlockPendingAchievements then goes through them in order, asks before each whether the
 * player is signed in, and sends the id only if so. Sent ids stay queued, so another call sends
 * them again. Most tests install a service made of two callbacks that record into the fixture,
 * while one keeps the default kit and reads its call log.
 */
#include "services/Achievements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "services/KestronaTools.h"
#include "support/EngineFixture.h"

namespace {

using Sent = std::vector<std::pair<std::string, bool>>;

class AchievementsTest : public testsupport::EngineFixture {
protected:
    // A game service that answers as told and remembers what it was asked to unlock.
    void useFakeService() {
        // The callbacks hold the fixture itself and read signedIn at each call, so a test can
        // change it after installing the service.
        Achievements::setGameService({[this] {
                                          ++signInQuestions;
                                          return signedIn;
                                      },
                                      [this](const std::string& id, bool notify) { sent.emplace_back(id, notify); }});
    }

    bool signedIn = false;
    int signInQuestions = 0;
    Sent sent;
};

TEST_F(AchievementsTest, QueueKeepsEachIdOnceInFirstQueuedOrder) {
    // Before the first id there is no queue at all: the result is null, not an empty list.
    EXPECT_EQ(Achievements::pendingAchievements(), nullptr);
    // Five calls leave three ids, as repeats are dropped and upper and lower case count as
    // different.
    for (const char* id : {"ach_first_bike", "ach_win_10", "ach_first_bike", "ACH_FIRST_BIKE", "ach_win_10"})
        Achievements::prepareAchievementForUnlock(id);
    ASSERT_NE(Achievements::pendingAchievements(), nullptr);
    EXPECT_EQ(*Achievements::pendingAchievements(),
              (std::vector<std::string>{"ach_first_bike", "ach_win_10", "ACH_FIRST_BIKE"}));
}

TEST_F(AchievementsTest, NothingQueuedSendsNothingAndAsksNothing) {
    useFakeService();
    signedIn = true;
    Achievements::unlockPendingAchievements();
    EXPECT_EQ(signInQuestions, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AchievementsTest, SignedOutKeepsTheIdsAndSigningInSendsAllOfThemEveryCall) {
    useFakeService();
    Achievements::prepareAchievementForUnlock("a");
    Achievements::prepareAchievementForUnlock("b");
    Achievements::unlockPendingAchievements();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(signInQuestions, 2);  // asked anew for every id
    EXPECT_EQ(Achievements::pendingAchievements()->size(), 2u);

    signedIn = true;
    Achievements::unlockPendingAchievements();
    EXPECT_EQ(sent, (Sent{{"a", true}, {"b", true}}));
    Achievements::unlockPendingAchievements();
    EXPECT_EQ(sent, (Sent{{"a", true}, {"b", true}, {"a", true}, {"b", true}}));
    EXPECT_EQ(Achievements::pendingAchievements()->size(), 2u);
}

TEST_F(AchievementsTest, SignInIsAskedBeforeEachIdSoASignOutMidwayStopsTheRest) {
    // Answers yes twice and no from the third question on, so "a" and "b" go out and "c" does not.
    Achievements::setGameService({[this] { return ++signInQuestions <= 2; },
                                  [this](const std::string& id, bool notify) { sent.emplace_back(id, notify); }});
    for (const char* id : {"a", "b", "c"}) Achievements::prepareAchievementForUnlock(id);
    Achievements::unlockPendingAchievements();
    EXPECT_EQ(sent, (Sent{{"a", true}, {"b", true}}));
}

TEST_F(AchievementsTest, WithTheKitOfThisEditionNothingIsEverUnlocked) {
    // The destructor switches the platform back even if an assertion leaves the test early, so
    // later tests do not run as Android.
    struct AndroidForTest {
        AndroidForTest() { KestronaTools::Platform::setAndroid(true); }
        ~AndroidForTest() { KestronaTools::Platform::setAndroid(false); }
    } android;
    // Drops earlier calls, so that the list below holds only those of this test.
    KestronaTools::KitCallLog::clear();
    Achievements::prepareAchievementForUnlock("a");
    Achievements::prepareAchievementForUnlock("b");
    Achievements::unlockPendingAchievements();
    std::vector<std::string> methods;
    for (const auto& call : KestronaTools::KitCallLog::calls())
        if (call.target == "PGS") methods.push_back(call.method);
    // One question for each of the two ids and no unlock call after either: the kit did not report
    // a signed-in player.
    EXPECT_EQ(methods, (std::vector<std::string>{"isSignedIn", "isSignedIn"}));
}

TEST_F(AchievementsTest, EngineResetStartsAFreshQueue) {
    Achievements::prepareAchievementForUnlock("a");
    engine::Engine::reset();
    // Null again, as before anything was queued, so no id is carried over into the next start.
    EXPECT_EQ(Achievements::pendingAchievements(), nullptr);
}

}  // namespace

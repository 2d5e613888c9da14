/*
 * Drives AdManager frame by frame and checks which ads it requests, shows and reloads, reading the
 * results from the records AdsPlugin keeps and from the Debug log. Stored draws, player data and
 * load outcomes are set before the manager runs, because its first frame already requests a
 * rewarded video. A load requested in one frame is answered in the next, so step() separates a
 * request from its result. The rewarded video is one shared object, while banners and
 * interstitials are reached through the manager; the tests play the user by calling close(),
 * earnReward() or tap() on them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "platform/Ads.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "services/ABTest.h"
#include "services/AdManager.h"
#include "services/Analytics.h"
#include "support/EngineFixture.h"

using engine::AdKind;
using engine::AdsPlugin;
using engine::Debug;
using Kestrona::Analytics::ABTest;

namespace {

class AdManagerTest : public testsupport::EngineFixture {
protected:
    // Returns before the manager has requested anything; the first step() afterwards does that, so
    // a test can still look at the empty records.
    AdManager* makeManager(const std::string& name = "AdManager") {
        return engine::GameObject::create(name)->AddComponent<AdManager>();
    }
    // A manager past its first frame, its start-up video loaded and the records cleared.
    AdManager* startedManager() {
        AdManager* m = makeManager();
        // The first frame sends the video request and the second delivers its answer. A load
        // outcome for the rewarded video must therefore be set before this helper is called.
        step(2);
        return m;
    }
    // Places the player in the "interstitialInterval" test with a stored draw (four groups, everyone in).
    static void placeInTest(float draw, float percent = 1.0f) {
        // The draw is stored under "abr_" plus the test name, so the group follows from it instead
        // of from chance. With four groups and everyone in, each group covers a quarter: a draw of
        // 0.30 lands in group 2.
        engine::PlayerPrefs::store().setFloat("abr_interstitialInterval", draw);
        auto& tests = Kestrona::Analytics::Analytics::abTests();
        // Clearing first lets a test call this twice; the second call replaces the registration
        // instead of adding another of the same name.
        tests.clear();
        tests.emplace_back(percent, "interstitialInterval", 4);
    }
    static std::vector<std::string> unitsOf(AdKind kind) {
        std::vector<std::string> out;
        // Keeps the order of the requests and any repeats, which the tests comparing whole lists
        // depend on.
        for (const auto& r : AdsPlugin::loadRequests())
            if (r.kind == kind) out.push_back(r.adUnitId);
        return out;
    }
    static size_t shownCount(AdKind kind) {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& s : AdsPlugin::shown()) n += s.kind == kind;
        return n;
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : Debug::lines()) out.push_back(l.text);
        return out;
    }
};

TEST_F(AdManagerTest, GroupsOneToFourTakeTheirOwnUnitAndAnyOtherTheFifth) {
    // Groups count from 1 and units from 0, so group 3 takes index 2. Zero, negative numbers and 5
    // are all outside the test and share index 4.
    const std::pair<int32_t, size_t> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 4}, {-1, 4}, {5, 4}, {-7, 4}};
    for (auto [group, index] : cases) EXPECT_EQ(AdManager::unitIndexForGroup(group), index) << "group " << group;
}

// One placement in the A/B test together with the number of the ad unit that should follow from
// it.
struct GroupCase {
    const char* name;
    std::optional<float> draw;  // nothing: the test is not registered
    float percent;
    int unit;                   // 1 to 5
};
// GoogleTest finds this through the namespace of GroupCase and prints the case name instead of raw
// bytes when a case fails.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class AdUnitByGroup : public AdManagerTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(AdUnitByGroup, InterstitialAndVideoFollowTheGroupAndTheBannerNever) {
    const GroupCase& c = GetParam();
    // Has to come before the first frame, since the start-up video already picks its unit by
    // group.
    if (c.draw) placeInTest(*c.draw, c.percent);
    AdManager* m = makeManager();
    // One frame is enough here: a request is recorded when it is made, whether or not the ad has
    // arrived.
    step();
    m->RequestInterstitial();
    m->RequestBanner();
    const std::string n = std::to_string(c.unit);
    EXPECT_EQ(unitsOf(AdKind::RewardedVideo), std::vector<std::string>{"placeholder-rewarded-" + n});
    EXPECT_EQ(unitsOf(AdKind::Interstitial), std::vector<std::string>{"placeholder-interstitial-" + n});
    // The banner stays on its single unit in each case, even for players outside the test.
    EXPECT_EQ(unitsOf(AdKind::Banner), std::vector<std::string>{"placeholder-banner-1"});
}

// Draws of 0.10, 0.30, 0.60 and 0.90 fall in successive quarters and give units 1 to 4. A draw of
// 0.70 lies beyond a share of 0.5, a draw of exactly 0 gives group 0, and an unregistered test
// gives no group; these three end at unit 5.
INSTANTIATE_TEST_SUITE_P(Groups, AdUnitByGroup,
                         ::testing::Values(GroupCase{"Group1", 0.10f, 1.0f, 1}, GroupCase{"Group2", 0.30f, 1.0f, 2},
                                           GroupCase{"Group3", 0.60f, 1.0f, 3}, GroupCase{"Group4", 0.90f, 1.0f, 4},
                                           GroupCase{"OutsideTheTest", 0.70f, 0.5f, 5},
                                           GroupCase{"DrawOfZeroIsGroup0", 0.0f, 1.0f, 5},
                                           GroupCase{"TestNotRegistered", std::nullopt, 1.0f, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, TheGroupIsAskedAnewAtEveryRequest) {
    placeInTest(0.10f);
    AdManager* m = startedManager();
    m->RequestInterstitial();
    // Moves the same player from group 1 to group 4 between two requests. A group remembered by
    // the manager would send unit 1 twice.
    placeInTest(0.90f);
    m->RequestInterstitial();
    EXPECT_EQ(unitsOf(AdKind::Interstitial),
              (std::vector<std::string>{"placeholder-interstitial-1", "placeholder-interstitial-4"}));
}

// One way of becoming ad-free: the stored flag, or enough VIP points.
struct AdFreeCase {
    const char* name;
    bool flag;
    int32_t vipPoints;
};

TEST_F(AdManagerTest, AnAdFreePlayerTriggersNoLoadBannerOrInterstitial) {
    // The second case leaves the flag off and takes exactly the points of the first VIP level, so
    // the threshold itself must already count.
    const AdFreeCase cases[] = {{"flag", true, 0}, {"VIP level 1", false, DataController::kDefaultVipLevelPoints[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the manager of the first case would still be alive, and a second
        // manager removes itself.
        engine::Engine::reset();
        DataController* data = DataController::instance();
        data->setAdFree(c.flag);
        data->setVipPoint(c.vipPoints);
        // Guards the checks below, which would mean nothing if the player were not ad-free.
        ASSERT_TRUE(data->adFree());
        AdManager* m = makeManager();
        step(3);
        // Raised by hand so that the later check has something to show: the calls below must lower
        // the mark even though no banner comes of them.
        m->setDestroyedBeforeLoad(true);
        m->RequestBanner();
        m->RequestInterstitial();
        m->RequestRewardBasedVideo();
        m->ShowRewardBasedVideo();
        m->ShowInterstitial();
        step(3);
        EXPECT_TRUE(AdsPlugin::loadRequests().empty());
        EXPECT_TRUE(AdsPlugin::shown().empty());
        EXPECT_EQ(m->bannerView(), nullptr);
        EXPECT_EQ(m->interstitial(), nullptr);
        EXPECT_FALSE(m->destroyedBeforeLoad());
        // This line accompanies a video request for other players, so its absence shows that
        // showing a video did not fall through to requesting one.
        EXPECT_FALSE(Debug::contains("Rewarded Video could not loaded"));
    }
}

TEST_F(AdManagerTest, TheFirstFrameRequestsAVideoThatLoadsInTheNextFrame) {
    std::vector<bool> loaded;
    // The handler belongs to the class and not to an object, so it can be set before a manager
    // exists.
    AdManager::SetRewardedVideoLoadedHandler([&](bool v) { loaded.push_back(v); });
    AdManager* m = makeManager();
    EXPECT_TRUE(AdsPlugin::loadRequests().empty());
    step();
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::RewardedVideo), 1u);
    // Written by the start-up request itself; at this point nothing has failed and the answer is
    // simply one frame away.
    EXPECT_TRUE(Debug::contains("Rewarded Video could not loaded"));
    EXPECT_FALSE(m->isRewardBasedVideoLoaded());
    step();
    EXPECT_TRUE(m->isRewardBasedVideoLoaded());
    // A single load leaves this line twice, yet the handler below is called once.
    EXPECT_EQ(Debug::count("HandleRewardBasedVideoLoaded event received"), 2u);
    EXPECT_EQ(loaded, std::vector<bool>{true});
}

TEST_F(AdManagerTest, AWatchedVideoNotifiesTrueThenFalseAndReloadsAfterEach) {
    std::vector<bool> finished;
    AdManager::SetRewardedVideoHandler([&](bool v) { finished.push_back(v); });
    AdManager* m = startedManager();
    ASSERT_TRUE(m->isRewardBasedVideoLoaded());
    // Drops the start-up lines, so the exact list below holds just what follows from showing the
    // video.
    Debug::clear();
    m->ShowRewardBasedVideo();
    EXPECT_EQ(shownCount(AdKind::RewardedVideo), 1u);
    auto video = engine::RewardBasedVideoAd::Instance();
    video->earnReward("coins", 10);
    video->close();
    // The reward reports true and the close reports false, also after a watched video. A false on
    // its own therefore doesn't say that the reward was missed.
    EXPECT_EQ(finished, (std::vector<bool>{true, false}));
    // The order matters: both the reward and the close first ask for a new video, which writes the
    // "could not loaded" line, and then write their own line.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
                           "Rewarded Video could not loaded", "HandleRewardBasedVideoRewarded event received for 10 coins",
                           "Rewarded Video could not loaded", "HandleRewardBasedVideoClosed event received"}));
    // One request at start-up, one after the reward and one after the close.
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::RewardedVideo), 3u);
}

TEST_F(AdManagerTest, WithoutHandlersAVideoShownHereGrantsNothingAndStillReloads) {
    AdManager* m = startedManager();
    m->ShowRewardBasedVideo();
    auto video = engine::RewardBasedVideoAd::Instance();
    // No handler is set, so the reward has nobody to go to and must pass without harm. The amount
    // 2.5 also shows that fractions are kept in the log, where 10 is written without decimals.
    video->earnReward("coins", 2.5);
    video->leaveApplication();
    video->close();
    EXPECT_TRUE(Debug::contains("HandleRewardBasedVideoRewarded event received for 2.5 coins"));
    EXPECT_TRUE(Debug::contains("HandleRewardBasedVideoLeftApplication event received"));
    // The reload asked for by the close is answered in this frame.
    step();
    EXPECT_TRUE(m->isRewardBasedVideoLoaded());
}

TEST_F(AdManagerTest, ShowingWithNoVideoLoadedRequestsOneInstead) {
    // Hold leaves the request unanswered, so the manager stays without a video however many frames
    // run.
    AdsPlugin::setLoadOutcome(AdKind::RewardedVideo, AdsPlugin::LoadOutcome::Hold);
    AdManager* m = startedManager();
    ASSERT_FALSE(m->isRewardBasedVideoLoaded());
    m->ShowRewardBasedVideo();
    EXPECT_TRUE(AdsPlugin::shown().empty());
    // The start-up request plus the one made in place of showing.
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::RewardedVideo), 2u);
}

TEST_F(AdManagerTest, AFailedLoadOnlyLogsAndIsNotRetried) {
    AdsPlugin::setLoadOutcome(AdKind::RewardedVideo, AdsPlugin::LoadOutcome::Fail, "No fill");
    AdsPlugin::setLoadOutcome(AdKind::Interstitial, AdsPlugin::LoadOutcome::Fail, "Network error");
    AdManager* m = startedManager();
    m->RequestInterstitial();
    // Thirty frames give a retry, if there were one, time to appear in the counts below.
    step(30);
    EXPECT_TRUE(Debug::contains("HandleRewardBasedVideoFailedToLoad event received with message: No fill"));
    EXPECT_TRUE(Debug::contains("HandleFailedToReceiveAd event received with message: Network error"));
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::RewardedVideo), 1u);
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::Interstitial), 1u);
    EXPECT_FALSE(m->isInterstitialLoaded());
}

TEST_F(AdManagerTest, ClosingAnInterstitialLoadsTheNextAtOnce) {
    AdManager* m = startedManager();
    m->ShowInterstitial();  // none yet
    m->RequestInterstitial();
    EXPECT_FALSE(m->isInterstitialLoaded());
    m->ShowInterstitial();  // still loading
    EXPECT_EQ(shownCount(AdKind::Interstitial), 0u);
    step();
    ASSERT_TRUE(m->isInterstitialLoaded());
    EXPECT_TRUE(Debug::contains("HandleAdLoaded event received"));

    // Kept to tell the old interstitial from its replacement after the close.
    engine::InterstitialAd* first = m->interstitial();
    m->ShowInterstitial();
    ASSERT_TRUE(first->isShowing());
    EXPECT_TRUE(Debug::contains("HandleAdOpened event received"));
    first->leaveApplication();
    EXPECT_TRUE(Debug::contains("HandleAdLeavingApplication event received"));
    first->close();
    EXPECT_TRUE(Debug::contains("HandleAdClosed event received"));
    // Compares addresses only: the manager has already swapped in a new object while close() was
    // running, and the second request counted below was made without a frame in between.
    EXPECT_NE(m->interstitial(), first);
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::Interstitial), 2u);
    step();
    EXPECT_TRUE(m->isInterstitialLoaded());
    EXPECT_EQ(shownCount(AdKind::Interstitial), 1u);
}

TEST_F(AdManagerTest, TheBannerShowsAtTheBottomInTheStandardSizeOnceLoaded) {
    AdManager* m = startedManager();
    m->RequestBanner();
    ASSERT_NE(m->bannerView(), nullptr);
    EXPECT_EQ(m->bannerView()->size(), engine::AdSize::Banner);
    EXPECT_EQ(m->bannerView()->position(), engine::AdPosition::Bottom);
    // Requested but not yet arrived, so nothing is on screen until the next frame.
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
    step();
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 1u);
    // Tapping and coming back raise the opened, leaving and closed events between them, which the
    // loop below looks for in the log.
    m->bannerView()->tap();
    m->bannerView()->comeBack();
    for (const char* line : {"HandleAdLoaded event received", "HandleAdOpened event received",
                             "HandleAdLeavingApplication event received", "HandleAdClosed event received"})
        EXPECT_TRUE(Debug::contains(line)) << line;
    m->DestroyBanner();
    // The mark is raised although this banner had already loaded, so it doesn't prove that a load
    // was interrupted.
    EXPECT_TRUE(m->destroyedBeforeLoad());
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
}

TEST_F(AdManagerTest, ABannerHiddenWhileLoadingNeverShows) {
    AdManager* m = startedManager();
    m->RequestBanner();
    // Called before the answer arrives; the later frames must not bring the banner back.
    m->DestroyBanner();
    step(3);
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
    EXPECT_TRUE(m->destroyedBeforeLoad());
}

TEST_F(AdManagerTest, ABannerMarkedWhileLoadingIsDestroyedWhenItArrives) {
    AdManager* m = startedManager();
    m->RequestBanner();
    // Only the mark is set and DestroyBanner is not called, so it is the arrival of the banner
    // that has to notice the mark and destroy it.
    m->setDestroyedBeforeLoad(true);
    step();
    EXPECT_TRUE(Debug::contains("HandleAdLoaded event received"));
    EXPECT_TRUE(m->bannerView()->isDestroyed());
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
}

TEST_F(AdManagerTest, ANewBannerRequestClearsTheMarkAndReplacesTheOldBanner) {
    AdManager* m = startedManager();
    m->RequestBanner();
    step();
    // If the next request left this mark standing, the new banner would be destroyed on arrival.
    m->setDestroyedBeforeLoad(true);
    m->RequestBanner();
    EXPECT_FALSE(m->destroyedBeforeLoad());
    step();
    // One banner and not two: the old one left the screen when its replacement was requested.
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 1u);
    EXPECT_TRUE(m->bannerView()->isShowing());
}

TEST_F(AdManagerTest, ABannerThatFailsLogsThePlugInMessage) {
    AdsPlugin::setLoadOutcome(AdKind::Banner, AdsPlugin::LoadOutcome::Fail, "Request Error: No ad to show");
    AdManager* m = startedManager();
    m->RequestBanner();
    step();
    EXPECT_TRUE(Debug::contains("HandleFailedToReceiveAd event received with message: Request Error: No ad to show"));
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
}

TEST_F(AdManagerTest, OneManagerSurvivesSceneLoadsAndALaterCopyRemovesItself) {
    useScratchAssets();
    writeAsset("scenes/withAds.json", R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager"}]}]})");
    writeAsset("scenes/plain.json", R"({"objects": [{"name": "Menu"}]})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("withAds"));
    AdManager* first = AdManager::instance();
    ASSERT_NE(first, nullptr);
    step(2);
    // Brings a second manager into the game while the first is still alive.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("withAds"));
    step(2);
    // A scene without a manager shows that the first one lives on by itself and isn't just created
    // again by each scene.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("plain"));
    step(2);
    EXPECT_EQ(AdManager::instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<AdManager>().size(), 1u);
    // The later copy neither asked for a video nor listens to the shared one.
    EXPECT_EQ(AdsPlugin::loadRequestCount(AdKind::RewardedVideo), 1u);
    EXPECT_EQ(engine::RewardBasedVideoAd::Instance()->OnAdLoaded.size(), 1u);
}

TEST_F(AdManagerTest, ADestroyedManagerStopsListeningToTheSharedVideo) {
    AdManager* m = startedManager();
    engine::Destroy(m->gameObject());
    // Lets the destruction take effect before the shared video's handlers are counted.
    step();
    EXPECT_EQ(AdManager::instance(), nullptr);
    auto video = engine::RewardBasedVideoAd::Instance();
    EXPECT_TRUE(video->OnAdLoaded.empty());
    EXPECT_TRUE(video->OnAdClosed.empty());
    // Loads directly on the shared object, because no manager is left to ask for it.
    video->LoadAd(engine::AdRequest{}, "placeholder-rewarded-5");
    step();  // would reach the dead manager if its handlers were left
    EXPECT_TRUE(video->IsLoaded());
}

TEST_F(AdManagerTest, AdUnitsAreSceneSettings) {
    useScratchAssets();
    writeAsset("scenes/ads.json", R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager",
        "rewardedAdUnits": ["r1", "r2", "r3", "r4", "r5"],
        "interstitialAdUnits": ["i1", "i2", "i3", "i4", "i5"],
        "bannerAdUnit": "b1"}]}]})");
    // A draw of 0.30 is group 2, so the second entry of each list is expected while the banner has
    // one unit for everybody.
    placeInTest(0.30f);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("ads"));
    step();
    AdManager::instance()->RequestInterstitial();
    AdManager::instance()->RequestBanner();
    EXPECT_EQ(unitsOf(AdKind::RewardedVideo), std::vector<std::string>{"r2"});
    EXPECT_EQ(unitsOf(AdKind::Interstitial), std::vector<std::string>{"i2"});
    EXPECT_EQ(unitsOf(AdKind::Banner), std::vector<std::string>{"b1"});
}

TEST_F(AdManagerTest, AdUnitListsOfTheWrongLengthOrWithEmptyIdsFailTheLoad) {
    useScratchAssets();
    // One list that is too short, one of full length with an empty last entry, and an empty single
    // unit. Each must stop the scene from loading.
    const char* bad[] = {R"("rewardedAdUnits": ["r1", "r2"])", R"("interstitialAdUnits": ["i1", "i2", "i3", "i4", ""])",
                         R"("bannerAdUnit": "")"};
    for (const char* field : bad) {
        SCOPED_TRACE(field);
        writeAsset("scenes/bad.json", std::string(R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager", )") +
                                          field + "}]}]}");
        EXPECT_FALSE(engine::SceneManager::loadSceneNow("bad"));
    }
}

TEST_F(AdManagerTest, TheMediationConsentFlagIsUnsetUntilTheGameSetsIt) {
    EXPECT_FALSE(AdsPlugin::mediationConsent().has_value());
    AdsPlugin::setMediationConsent(true);
    // An optional keeps "not asked yet" apart from a refusal; the engine reset returns it to
    // unset.
    EXPECT_EQ(AdsPlugin::mediationConsent(), std::optional<bool>(true));
    engine::Engine::reset();
    EXPECT_FALSE(AdsPlugin::mediationConsent().has_value());
}

}  // namespace

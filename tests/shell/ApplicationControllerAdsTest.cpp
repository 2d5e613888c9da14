/*
 * Checks the rules that AdDisplay applies before an ad is requested or shown, with a real
 * AdManager working against the engine's headless ad plug-in. Each call goes from AdDisplay to the
 * manager and on to the plug-in, whose counts of load requests and list of shown ads are what the
 * tests read. A load finishes in a later frame, so the tests step between asking for an ad and
 * expecting it to be there.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/ApplicationController.h"
#include "services/AdDisplay.h"
#include "core/DataControllerFixture.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "services/AdManager.h"
#include "services/Analytics.h"

namespace {

using engine::AdKind;
using engine::AdsPlugin;

// The application object's ad rules in front of the ad manager and the headless plug-in.
class ApplicationControllerAdsTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        ads = engine::GameObject::create("AdManager")->AddComponent<AdManager>();
        step();  // the manager's first frame asks for a rewarded video; it loads in the next
        step();
        requestsBefore();
    }
    // Sets the baseline for newRequests. Call it again after any step that may cause requests of
    // its own.
    void requestsBefore() {
        interstitials = AdsPlugin::loadRequestCount(AdKind::Interstitial);
        rewarded = AdsPlugin::loadRequestCount(AdKind::RewardedVideo);
        banners = AdsPlugin::loadRequestCount(AdKind::Banner);
    }
    size_t newRequests(AdKind kind) const {
        size_t before = kind == AdKind::Interstitial ? interstitials : kind == AdKind::RewardedVideo ? rewarded : banners;
        return AdsPlugin::loadRequestCount(kind) - before;
    }
    // Counts from the plug-in's whole list of shown ads, so unlike newRequests it is not reset by
    // a new baseline.
    static size_t shownOf(AdKind kind) {
        size_t n = 0;
        for (const auto& s : AdsPlugin::shown()) n += s.kind == kind;
        return n;
    }
    static void adFree() { prefs().setBool("adFree", true); }

    AdManager* ads = nullptr;
    size_t interstitials = 0, rewarded = 0, banners = 0;
};

TEST_F(ApplicationControllerAdsTest, CachingAsksForWhatIsNotLoadedYet) {
    ASSERT_TRUE(ads->isRewardBasedVideoLoaded());
    AdDisplay::cacheInterstitial();
    EXPECT_EQ(newRequests(AdKind::Interstitial), 1u);
    EXPECT_EQ(newRequests(AdKind::RewardedVideo), 0u) << "a video is loaded already";
    step();
    requestsBefore();
    AdDisplay::cacheInterstitial();
    EXPECT_EQ(newRequests(AdKind::Interstitial), 0u) << "both are loaded now";

    engine::Debug::clear();
    // Has to be set before the video is closed, because closing makes the manager ask for the next
    // one straight away.
    AdsPlugin::setLoadOutcome(AdKind::RewardedVideo, AdsPlugin::LoadOutcome::Fail);
    ads->rewardBasedVideo()->Show();
    ads->rewardBasedVideo()->close();  // the manager asks for the next one itself, which fails
    step();
    requestsBefore();
    AdDisplay::cacheInterstitial();
    EXPECT_EQ(newRequests(AdKind::RewardedVideo), 1u);
    EXPECT_TRUE(engine::Debug::contains("Görütüntüleme İndirme Ricası"));
}

TEST_F(ApplicationControllerAdsTest, AnAdFreePlayerIsAskedForNothing) {
    adFree();
    AdDisplay::cacheInterstitial();
    AdDisplay::displayBanner();
    AdDisplay::displayRewarded(AdRequestMenu::BonusCoin);
    // A time stamp of 1 is long past, so the interstitial would be due, and only the ad-free
    // setting can hold it back.
    prefs().setInt("interstitialTimeStamp", 1);
    AdDisplay::displayInterstitial();
    step(2);
    EXPECT_EQ(newRequests(AdKind::Interstitial) + newRequests(AdKind::RewardedVideo) + newRequests(AdKind::Banner), 0u);
    EXPECT_EQ(AdsPlugin::shown().size(), 0u);
}

// The order of the cases matters: the due one comes last because shown ads and impressions add up
// over the loop. The display time may be stored only when an ad really appears.
TEST_F(ApplicationControllerAdsTest, AnInterstitialShowsOnlyOnceTheResultsScreenSetItsTimeStamp) {
    ads->RequestInterstitial();
    step();
    ASSERT_TRUE(ads->isInterstitialLoaded());
    const int32_t now = DataController::currentTimestamp();
    struct Case {
        const char* name;
        int32_t stamp;  // 0: never set
        bool shows;
    };
    const Case cases[] = {{"never set", 0, false}, {"set for later", now + 60, false}, {"due", now, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stamp) prefs().setInt("interstitialTimeStamp", c.stamp);
        AdDisplay::displayInterstitial();
        EXPECT_EQ(shownOf(AdKind::Interstitial), c.shows ? 1u : 0u);
        EXPECT_EQ(dc().adImpressions(), c.shows ? 1 : 0);
        EXPECT_EQ(prefs().getInt("lastInterstitialDisplayTime", 0), c.shows ? now : 0);
    }
}

TEST_F(ApplicationControllerAdsTest, ADueInterstitialThatIsNotLoadedIsAskedFor) {
    // Ten seconds overdue, but nothing has been loaded. The call must then request an ad without
    // counting an impression.
    prefs().setInt("interstitialTimeStamp", DataController::currentTimestamp() - 10);
    AdDisplay::displayInterstitial();
    EXPECT_EQ(newRequests(AdKind::Interstitial), 1u);
    EXPECT_EQ(shownOf(AdKind::Interstitial), 0u);
    EXPECT_EQ(dc().adImpressions(), 0);
}

TEST_F(ApplicationControllerAdsTest, ARewardedVideoIsShownWhenLoadedAndLogged) {
    AdDisplay::displayRewarded(AdRequestMenu::MultiplyCoin);
    EXPECT_EQ(shownOf(AdKind::RewardedVideo), 1u);
    // A reference to the live log, which is why its size is copied into a number before the second
    // call.
    const auto& log = Kestrona::Analytics::Analytics::eventLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("\"Rewarded_Ad_Show\""), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("\"menu\":\"MultiplyCoin\""), std::string::npos) << log.back();

    // With none loaded, the request is all that happens.
    AdsPlugin::setLoadOutcome(AdKind::RewardedVideo, AdsPlugin::LoadOutcome::Hold);
    ads->rewardBasedVideo()->close();
    requestsBefore();
    const size_t logged = log.size();
    AdDisplay::displayRewarded(AdRequestMenu::Skip);
    EXPECT_EQ(newRequests(AdKind::RewardedVideo), 1u);
    EXPECT_EQ(shownOf(AdKind::RewardedVideo), 1u);
    EXPECT_EQ(log.size(), logged);
}

// While the banner is still loading there is nothing to remove, so hiding only leaves a mark that
// has the banner destroyed when it arrives. Asking for a banner again must clear that mark, or the
// new one would be destroyed as well.
TEST_F(ApplicationControllerAdsTest, HidingTheBannerWhileItLoadsDestroysItOnArrival) {
    AdDisplay::displayBanner();
    EXPECT_EQ(newRequests(AdKind::Banner), 1u);
    AdDisplay::hideBanner();
    EXPECT_TRUE(ads->destroyedBeforeLoad());
    step();
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 0u);
    AdDisplay::displayBanner();
    EXPECT_FALSE(ads->destroyedBeforeLoad());
    step();
    EXPECT_EQ(AdsPlugin::bannersOnScreen(), 1u);
}

}  // namespace

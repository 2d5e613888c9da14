/*
 * Keeps one surviving component that loads and shows three kinds of ad through the plug-in's
 * objects. Waking claims the static handle and subscribes to the shared rewarded video, and start
 * then asks for the first video. Interstitials and banners are created per request, with handlers
 * attached before loading begins. Plug-in events come back through those handlers, which log them,
 * ask for the next video or interstitial and call the two static callbacks. Destruction removes
 * the video subscriptions and destroys the ads still held.
 */
#include "services/AdManager.h"

#include <charconv>

#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(AdManager);

using engine::Debug;

namespace {
// The initialiser exists for its side effect, registering the reset hook; the stored value itself
// is not read.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { AdManager::resetStatics(); });
    return true;
}();

const char* const kFailedPrefix = "HandleFailedToReceiveAd event received with message: ";

// to_chars writes the shortest text that reads back as the same double, so 10.0 becomes "10" and
// 0.5 becomes "0.5"; 64 bytes hold any such result.
std::string amountText(double amount) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, amount);
    return std::string(buf, r.ptr);
}

// Reads into a copy, so a key that is not read leaves the configured list as it was. The count
// must be exactly kUnitsPerKind because unitIndexForGroup can return any position from 0 to 4 and
// the lookup does no bounds check.
void readUnits(engine::FieldReader& r, const char* key, std::vector<std::string>& units) {
    std::vector<std::string> read = units;
    if (!r.read(key, read)) return;
    if (read.size() != AdManager::kUnitsPerKind)
        r.fail(key, "expected " + std::to_string(AdManager::kUnitsPerKind) + " ad unit ids");
    for (const auto& u : read)
        if (u.empty()) r.fail(key, "an ad unit id is empty");
    units = std::move(read);
}
}  // namespace

AdManager* AdManager::instance() { return _instance.get(); }

// The two callbacks are static and would otherwise carry over into the next run with whatever they
// captured.
void AdManager::resetStatics() {
    _instance.reset();
    rewardedVideoFinished = nullptr;
    rewardedVideoLoaded = nullptr;
}

void AdManager::readFields(engine::FieldReader& r) {
    readUnits(r, "rewardedAdUnits", rewardedAdUnits);
    readUnits(r, "interstitialAdUnits", interstitialAdUnits);
    std::string banner = bannerAdUnit;
    if (r.read("bannerAdUnit", banner)) {
        if (banner.empty()) r.fail("bannerAdUnit", "the ad unit id is empty");
        bannerAdUnit = banner;
    }
}

void AdManager::awake() {
    if (AdManager* kept = _instance.get(); kept && kept != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance.reset(this);
    // start() tests this flag, so a duplicate that lost the claim above does not request a video.
    isInstance_ = true;
    engine::DontDestroyOnLoad(gameObject());
    rewardBasedVideo_ = engine::RewardBasedVideoAd::Instance();
    auto& v = *rewardBasedVideo_;
    v.OnAdLoaded.add(this, &AdManager::HandleRewardBasedVideoLoaded);
    v.OnAdFailedToLoad.add(this, &AdManager::HandleRewardBasedVideoFailedToLoad);
    v.OnAdOpening.add(this, &AdManager::HandleRewardBasedVideoOpened);
    v.OnAdStarted.add(this, &AdManager::HandleRewardBasedVideoStarted);
    v.OnAdRewarded.add(this, &AdManager::HandleRewardBasedVideoRewarded);
    v.OnAdClosed.add(this, &AdManager::HandleRewardBasedVideoClosed);
    v.OnAdLeavingApplication.add(this, &AdManager::HandleRewardBasedVideoLeftApplication);
}

void AdManager::start() {
    if (isInstance_) RequestRewardBasedVideo();
}

void AdManager::onDestroy() {
    // The shared video object outlives this manager; it must not call into a dead one.
    if (rewardBasedVideo_) {
        auto& v = *rewardBasedVideo_;
        v.OnAdLoaded.removeAll(this);
        v.OnAdFailedToLoad.removeAll(this);
        v.OnAdOpening.removeAll(this);
        v.OnAdStarted.removeAll(this);
        v.OnAdRewarded.removeAll(this);
        v.OnAdClosed.removeAll(this);
        v.OnAdLeavingApplication.removeAll(this);
    }
    if (bannerView_) bannerView_->Destroy();
    if (interstitial_) interstitial_->Destroy();
    // A duplicate being destroyed must leave the handle of the kept manager alone.
    if (_instance.get() == this) _instance.reset();
}

bool AdManager::adFree() { return DataController::instance()->adFree(); }

// Group 2 gives index 1. Group 0 (not in the test) and the -1 that GetGroupForABTest returns for
// an unknown test both give index 4.
size_t AdManager::unitIndexForGroup(int32_t group) {
    return group >= 1 && group <= 4 ? static_cast<size_t>(group - 1) : kUnitsPerKind - 1;
}

const std::string& AdManager::rewardedAdUnit() const {
    return rewardedAdUnits[unitIndexForGroup(Kestrona::Analytics::Analytics::GetGroupForABTest(kABTestName))];
}

const std::string& AdManager::interstitialAdUnit() const {
    return interstitialAdUnits[unitIndexForGroup(Kestrona::Analytics::Analytics::GetGroupForABTest(kABTestName))];
}

// ---- rewarded video

void AdManager::RequestRewardBasedVideo() {
    // rewardBasedVideo_ is null until awake has claimed the instance, and stays null in a
    // duplicate.
    if (adFree() || !rewardBasedVideo_) return;
    Debug::Log("Rewarded Video could not loaded");
    rewardBasedVideo_->LoadAd(engine::AdRequest{}, rewardedAdUnit());
}

bool AdManager::isRewardBasedVideoLoaded() const { return rewardBasedVideo_ && rewardBasedVideo_->IsLoaded(); }

// When nothing is loaded this call shows nothing and only starts a load, so the caller has to ask
// again later.
void AdManager::ShowRewardBasedVideo() {
    if (isRewardBasedVideoLoaded()) rewardBasedVideo_->Show();
    else RequestRewardBasedVideo();
}

void AdManager::HandleRewardBasedVideoLoaded() {
    Debug::Log("HandleRewardBasedVideoLoaded event received");
    if (rewardedVideoLoaded) rewardedVideoLoaded(true);
    Debug::Log("HandleRewardBasedVideoLoaded event received");
}

void AdManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    Debug::Log("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void AdManager::HandleRewardBasedVideoOpened() { Debug::Log("HandleRewardBasedVideoOpened event received"); }
void AdManager::HandleRewardBasedVideoStarted() { Debug::Log("HandleRewardBasedVideoStarted event received"); }

// One video can report twice: true here when the reward is earned, and false from the closed
// handler. A callback must not take that false as cancelling a reward already paid.
void AdManager::HandleRewardBasedVideoRewarded(const engine::Reward& reward) {
    if (rewardedVideoFinished) rewardedVideoFinished(true);
    RequestRewardBasedVideo();
    Debug::Log("HandleRewardBasedVideoRewarded event received for " + amountText(reward.Amount) + " " + reward.Type);
}

void AdManager::HandleRewardBasedVideoClosed() {
    if (rewardedVideoFinished) rewardedVideoFinished(false);
    RequestRewardBasedVideo();
    Debug::Log("HandleRewardBasedVideoClosed event received");
}

void AdManager::HandleRewardBasedVideoLeftApplication() {
    Debug::Log("HandleRewardBasedVideoLeftApplication event received");
}

// There is a single slot, so a new handler replaces the earlier one.
void AdManager::SetRewardedVideoHandler(std::function<void(bool)> handler) { rewardedVideoFinished = std::move(handler); }
void AdManager::RemoveRewardedVideoHandler() { rewardedVideoFinished = nullptr; }
void AdManager::SetRewardedVideoLoadedHandler(std::function<void(bool)> handler) {
    rewardedVideoLoaded = std::move(handler);
}
void AdManager::RemoveRewardedVideoLoadedHandler() { rewardedVideoLoaded = nullptr; }

// ---- interstitial

void AdManager::RequestInterstitial() {
    if (adFree()) return;
    // The one replaced is never shown again; destroying it drops its load.
    if (interstitial_) interstitial_->Destroy();
    // The unit is fixed at creation, so a change of test group takes effect with the next request.
    interstitial_ = engine::InterstitialAd::create(interstitialAdUnit());
    attachInterstitialHandlers(*interstitial_);
    interstitial_->LoadAd(engine::AdRequest{});
}

bool AdManager::isInterstitialLoaded() const { return interstitial_ && interstitial_->IsLoaded(); }

void AdManager::ShowInterstitial() {
    if (isInterstitialLoaded()) interstitial_->Show();
}

void AdManager::attachInterstitialHandlers(engine::InterstitialAd& ad) {
    ad.OnAdLoaded.add([] { Debug::Log("HandleAdLoaded event received"); });
    ad.OnAdFailedToLoad.add([](const std::string& message) { Debug::Log(kFailedPrefix + message); });
    ad.OnAdOpening.add([] { Debug::Log("HandleAdOpened event received"); });
    // Closing one interstitial starts loading the next, so that one can be ready by the time of
    // the next show.
    ad.OnAdClosed.add([this] {
        Debug::Log("HandleAdClosed event received");
        RequestInterstitial();
    });
    ad.OnAdLeavingApplication.add([] { Debug::Log("HandleAdLeavingApplication event received"); });
}

// ---- banner

void AdManager::RequestBanner() {
    // A flag left up by an earlier DestroyBanner would make the loaded handler remove the new
    // banner as soon as it arrived, so it has to be cleared before loading starts.
    destroyedBeforeLoad_ = false;
    if (adFree()) return;
    // A banner dropped without being destroyed would stay on the screen with nothing to remove it.
    if (bannerView_) bannerView_->Destroy();
    bannerView_ = engine::BannerView::create(bannerAdUnit, engine::AdSize::Banner, engine::AdPosition::Bottom);
    attachBannerHandlers(*bannerView_);
    bannerView_->LoadAd(engine::AdRequest{});
}

// A load may still be running when Destroy is called. The flag stays up so that the loaded handler
// destroys a banner that arrives late.
void AdManager::DestroyBanner() {
    destroyedBeforeLoad_ = true;
    if (bannerView_) bannerView_->Destroy();
}

void AdManager::attachBannerHandlers(engine::BannerView& banner) {
    banner.OnAdLoaded.add([this] {
        Debug::Log("HandleAdLoaded event received");
        if (destroyedBeforeLoad_ && bannerView_) bannerView_->Destroy();
    });
    banner.OnAdFailedToLoad.add([](const std::string& message) { Debug::Log(kFailedPrefix + message); });
    banner.OnAdOpening.add([] { Debug::Log("HandleAdOpened event received"); });
    banner.OnAdClosed.add([] { Debug::Log("HandleAdClosed event received"); });
    banner.OnAdLeavingApplication.add([] { Debug::Log("HandleAdLeavingApplication event received"); });
}

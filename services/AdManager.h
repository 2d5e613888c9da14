#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Object.h"

// Wraps the advertising plug-in: interstitials, the plug-in's rewarded videos and a banner at the
// bottom of the screen. The ad unit of interstitials and rewarded videos follows the player's
// group in the A/B test "interstitialInterval", asked anew at every request. An ad-free player
// (also any VIP level above 0) gets nothing: every request returns at once. The application
// object is the only caller. One per run: the first copy survives scene loads and a later copy
// removes itself when it wakes.
class AdManager final : public engine::Component {
public:
    static constexpr const char* kABTestName = "interstitialInterval";
    static constexpr size_t kUnitsPerKind = 5;

    // Configuration: one unit per A/B group 1 to 4, the fifth for any other group.
    std::vector<std::string> rewardedAdUnits = {"placeholder-rewarded-1", "placeholder-rewarded-2",
                                                "placeholder-rewarded-3", "placeholder-rewarded-4",
                                                "placeholder-rewarded-5"};
    std::vector<std::string> interstitialAdUnits = {"placeholder-interstitial-1", "placeholder-interstitial-2",
                                                    "placeholder-interstitial-3", "placeholder-interstitial-4",
                                                    "placeholder-interstitial-5"};
    std::string bannerAdUnit = "placeholder-banner-1";

    // The manager that woke first; none before.
    static AdManager* instance();

    // Told true when a rewarded video pays out and false when it closes; nothing sets it in this edition.
    static inline std::function<void(bool)> rewardedVideoFinished;
    // Told true when a rewarded video has loaded.
    static inline std::function<void(bool)> rewardedVideoLoaded;

    engine::BannerView* bannerView() const { return bannerView_.get(); }
    engine::InterstitialAd* interstitial() const { return interstitial_.get(); }
    engine::RewardBasedVideoAd* rewardBasedVideo() const { return rewardBasedVideo_.get(); }
    // The banner was hidden while it loaded and goes when it arrives.
    bool destroyedBeforeLoad() const { return destroyedBeforeLoad_; }
    void setDestroyedBeforeLoad(bool v) { destroyedBeforeLoad_ = v; }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    void RequestRewardBasedVideo();
    bool isRewardBasedVideoLoaded() const;
    void ShowRewardBasedVideo();
    void RequestInterstitial();
    bool isInterstitialLoaded() const;
    void ShowInterstitial();
    void RequestBanner();
    void DestroyBanner();

    static void SetRewardedVideoHandler(std::function<void(bool)> handler);
    static void RemoveRewardedVideoHandler();
    static void SetRewardedVideoLoadedHandler(std::function<void(bool)> handler);
    static void RemoveRewardedVideoLoadedHandler();

    // Position in the unit lists for an A/B group: groups 1 to 4 take 0 to 3, any other 4.
    static size_t unitIndexForGroup(int32_t group);
    // The units for the player's group now.
    const std::string& rewardedAdUnit() const;
    const std::string& interstitialAdUnit() const;

    static void resetStatics();

private:
    static bool adFree();
    void attachBannerHandlers(engine::BannerView& banner);
    void attachInterstitialHandlers(engine::InterstitialAd& ad);
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const engine::Reward& reward);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    std::shared_ptr<engine::BannerView> bannerView_;
    std::shared_ptr<engine::InterstitialAd> interstitial_;
    std::shared_ptr<engine::RewardBasedVideoAd> rewardBasedVideo_;
    bool destroyedBeforeLoad_ = false;
    bool isInstance_ = false;

    static inline engine::Handle<AdManager> _instance;
};

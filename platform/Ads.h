#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace engine {

// The advertising plug-in: banner views, interstitials and the one shared rewarded-video object,
// with their load, show, destroy and events, and the mediation consent flag. Headless, a load
// finishes in the first frame after the one that asked for it (step 4, with the HTTP answers),
// as a test said it should: filled, failed with a message, or held until the test releases it. The player's acts
// on a shown ad (reward, close, leave the app) are test calls on the ad object. Every event
// arrives on the main thread.
enum class AdKind { Banner, Interstitial, RewardedVideo };

// The plug-in's default request; targeting is not used by the game.
struct AdRequest {};

enum class AdSize { Banner };  // the standard 320 x 50 banner
enum class AdPosition { Top, Bottom };

struct Reward {
    std::string Type;
    double Amount = 0;
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> create(std::string adUnitId, AdSize size, AdPosition position);

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    // Shows itself once loaded.
    void LoadAd(const AdRequest& request);
    // Off the screen for good; a load still under way is dropped.
    void Destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return loadTicket_ != 0; }
    bool isShowing() const { return loaded_ && !destroyed_; }
    bool isDestroyed() const { return destroyed_; }

    // The player's acts (tests): a tap opens the ad and leaves the game; coming back closes it.
    void tap();
    void comeBack();

private:
    friend class AdsPlugin;
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    void finishLoad(uint64_t ticket, bool filled, const std::string& message);

    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool destroyed_ = false;
    uint64_t loadTicket_ = 0;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> create(std::string adUnitId);

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return loaded_; }
    // Shows a loaded ad once; otherwise nothing.
    void Show();
    void Destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    bool isLoading() const { return loadTicket_ != 0; }
    bool isShowing() const { return showing_; }
    bool isDestroyed() const { return destroyed_; }

    // The player's acts on the shown ad (tests).
    void close();
    void leaveApplication();

private:
    friend class AdsPlugin;
    explicit InterstitialAd(std::string adUnitId);
    void finishLoad(uint64_t ticket, bool filled, const std::string& message);

    std::string adUnitId_;
    bool loaded_ = false;
    bool showing_ = false;
    bool destroyed_ = false;
    uint64_t loadTicket_ = 0;
};

class RewardBasedVideoAd : public std::enable_shared_from_this<RewardBasedVideoAd> {
public:
    // The plug-in's single shared object.
    static std::shared_ptr<RewardBasedVideoAd> Instance();

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdStarted;
    Event<const Reward&> OnAdRewarded;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    // A load asked while one is under way replaces it.
    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    bool IsLoaded() const { return loaded_; }
    // Shows a loaded video once (opening, then started); otherwise nothing.
    void Show();

    const std::string& adUnitId() const { return adUnitId_; }
    bool isLoading() const { return loadTicket_ != 0; }
    bool isShowing() const { return showing_; }

    // The player's acts on the shown video (tests).
    void earnReward(const std::string& type, double amount);
    void close();
    void leaveApplication();

private:
    friend class AdsPlugin;
    RewardBasedVideoAd() = default;
    void finishLoad(uint64_t ticket, bool filled, const std::string& message);

    std::string adUnitId_;
    bool loaded_ = false;
    bool showing_ = false;
    uint64_t loadTicket_ = 0;
};

class AdsPlugin {
public:
    enum class LoadOutcome { Fill, Fail, Hold };

    struct LoadRequest {
        AdKind kind;
        std::string adUnitId;
        bool operator==(const LoadRequest&) const = default;
    };
    struct Shown {
        AdKind kind;
        std::string adUnitId;
        bool operator==(const Shown&) const = default;
    };

    static constexpr size_t kCapacity = 512;

    // The mediation consent flag; nothing until the game sets it.
    static void setMediationConsent(bool consent);
    static std::optional<bool> mediationConsent();

    // Test side: how loads of a kind end (default: filled).
    static void setLoadOutcome(AdKind kind, LoadOutcome outcome, std::string failureMessage = "No fill");
    // Finishes the loads asked before this frame that are not held; the frame loop calls it.
    static void deliverLoads();
    // Finishes the held loads of a kind as told.
    static void releaseHeld(AdKind kind, bool filled, const std::string& failureMessage = "No fill");
    static size_t pendingLoads();

    // Every load asked and every ad shown, oldest first (the last kCapacity of each).
    static const std::vector<LoadRequest>& loadRequests();
    static const std::vector<Shown>& shown();
    static size_t loadRequestCount(AdKind kind);
    // Banners on the screen now.
    static size_t bannersOnScreen();

    // Drops every ad, event handler, record and setting, as at start-up; also done by Engine::reset.
    static void reset();

private:
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardBasedVideoAd;
    static uint64_t queueLoad(AdKind kind, const std::string& adUnitId, std::weak_ptr<void> target);
    static void recordShown(AdKind kind, const std::string& adUnitId);
    static void trackBanner(const std::shared_ptr<BannerView>& banner);
    static void finish(AdKind kind, uint64_t ticket, const std::weak_ptr<void>& target, bool filled,
                       const std::string& message);
};

const char* adKindName(AdKind kind);

}  // namespace engine

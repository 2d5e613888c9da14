/*
 * Runs the life cycle of ads in memory: ad objects ask for loads, and a poll hook answers them
 * with the outcome set for their kind. LoadAd puts a ticket and a weak pointer in the pending
 * list; deliverLoads or releaseHeld takes the entry out and passes it through finish to the
 * object's finishLoad, which raises the loaded or failed event. Taps, rewards and closing come
 * from direct calls such as tap, earnReward and close. Pending loads, outcomes and records share
 * one PluginState, which the engine's before-reset event replaces whole.
 */
#include "platform/Ads.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace engine {
namespace {

// The weak pointer lets an ad die while its load is pending. Its type is erased, so kind must
// match the real class: finish casts back by it.
struct PendingLoad {
    AdKind kind;
    uint64_t ticket;
    std::weak_ptr<void> target;
    int64_t askedInFrame;
};

// A kind without a set outcome gets these defaults, so its loads are filled.
struct Outcome {
    AdsPlugin::LoadOutcome outcome = AdsPlugin::LoadOutcome::Fill;
    std::string message = "No fill";
};

struct PluginState {
    std::optional<bool> consent;
    std::map<AdKind, Outcome> outcomes;
    std::vector<PendingLoad> pending;
    std::vector<AdsPlugin::LoadRequest> requests;
    std::vector<AdsPlugin::Shown> shown;
    std::map<AdKind, size_t> requestCounts;
    std::vector<std::weak_ptr<BannerView>> banners;
    std::shared_ptr<RewardBasedVideoAd> rewarded;
    uint64_t nextTicket = 0;
};

PluginState& plugin() {
    static PluginState s;
    return s;
}

// Registered during static initialisation. The state sits inside plugin() and is built on first
// use, so it does not depend on the order in which other statics are set up.
const bool kHooked = [] {
    Engine::setHook(Engine::Hook::Poll, "ads", [] { AdsPlugin::deliverLoads(); });
    Engine::beforeReset().add([] { AdsPlugin::reset(); });
    return true;
}();

// Drops the oldest entry once the list grows past kCapacity, so the records show recent activity
// and not a full history.
template <class T>
void keepLast(std::vector<T>& list, T entry) {
    list.push_back(std::move(entry));
    if (list.size() > AdsPlugin::kCapacity) list.erase(list.begin());
}

}  // namespace

const char* adKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner: return "banner";
        case AdKind::Interstitial: return "interstitial";
        case AdKind::RewardedVideo: return "rewarded video";
    }
    return "ad";
}

// ---- banner

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

// The object must be owned by a shared_ptr before LoadAd runs: weak_from_this would otherwise be
// empty and the answer would be dropped.
std::shared_ptr<BannerView> BannerView::create(std::string adUnitId, AdSize size, AdPosition position) {
    std::shared_ptr<BannerView> b(new BannerView(std::move(adUnitId), size, position));
    AdsPlugin::trackBanner(b);
    return b;
}

void BannerView::LoadAd(const AdRequest&) {
    if (destroyed_) {
        Debug::LogWarning("Ads plug-in: load asked of a destroyed banner");
        return;
    }
    loadTicket_ = AdsPlugin::queueLoad(AdKind::Banner, adUnitId_, weak_from_this());
}

void BannerView::Destroy() {
    destroyed_ = true;
    loadTicket_ = 0;
}

// Only the latest load is answered: a second LoadAd replaces the ticket, so the first answer no
// longer matches. A filled banner is recorded as shown at once, as it has no separate Show step. A
// failed reload leaves loaded_ as it was.
void BannerView::finishLoad(uint64_t ticket, bool filled, const std::string& message) {
    if (destroyed_ || ticket != loadTicket_) return;
    // Cleared before the events, so a handler that calls LoadAd keeps its new ticket.
    loadTicket_ = 0;
    auto keep = shared_from_this();
    if (filled) {
        loaded_ = true;
        AdsPlugin::recordShown(AdKind::Banner, adUnitId_);
        OnAdLoaded.raise();
    } else {
        OnAdFailedToLoad.raise(message);
    }
}

void BannerView::tap() {
    if (!isShowing()) return;
    // Holds the banner alive through both events, even if a handler drops the last outside
    // reference.
    auto keep = shared_from_this();
    OnAdOpening.raise();
    OnAdLeavingApplication.raise();
}

void BannerView::comeBack() {
    if (destroyed_) return;
    auto keep = shared_from_this();
    OnAdClosed.raise();
}

// ---- interstitial

InterstitialAd::InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string adUnitId) {
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(adUnitId)));
}

void InterstitialAd::LoadAd(const AdRequest&) {
    if (destroyed_) {
        Debug::LogWarning("Ads plug-in: load asked of a destroyed interstitial");
        return;
    }
    loadTicket_ = AdsPlugin::queueLoad(AdKind::Interstitial, adUnitId_, weak_from_this());
}

// Each filled load allows one showing. The flags change before the event, so a handler can already
// close the ad or ask for the next load.
void InterstitialAd::Show() {
    if (!loaded_ || destroyed_) {
        Debug::LogWarning("Ads plug-in: interstitial not ready to show");
        return;
    }
    auto keep = shared_from_this();
    loaded_ = false;
    showing_ = true;
    AdsPlugin::recordShown(AdKind::Interstitial, adUnitId_);
    OnAdOpening.raise();
}

// Final, as LoadAd and Show refuse from here on. Destroying an ad while it shows raises no
// OnAdClosed, because close then returns early.
void InterstitialAd::Destroy() {
    destroyed_ = true;
    loaded_ = false;
    showing_ = false;
    loadTicket_ = 0;
}

void InterstitialAd::finishLoad(uint64_t ticket, bool filled, const std::string& message) {
    if (destroyed_ || ticket != loadTicket_) return;
    loadTicket_ = 0;
    auto keep = shared_from_this();
    // Unlike a banner, a failed reload also takes away an ad that was ready.
    loaded_ = filled;
    if (filled) OnAdLoaded.raise();
    else OnAdFailedToLoad.raise(message);
}

void InterstitialAd::close() {
    if (!showing_) return;
    auto keep = shared_from_this();
    showing_ = false;
    OnAdClosed.raise();
}

void InterstitialAd::leaveApplication() {
    if (!showing_) return;
    auto keep = shared_from_this();
    OnAdLeavingApplication.raise();
}

// ---- rewarded video

std::shared_ptr<RewardBasedVideoAd> RewardBasedVideoAd::Instance() {
    auto& s = plugin();
    if (!s.rewarded) s.rewarded = std::shared_ptr<RewardBasedVideoAd>(new RewardBasedVideoAd());
    return s.rewarded;
}

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
    adUnitId_ = adUnitId;
    loadTicket_ = AdsPlugin::queueLoad(AdKind::RewardedVideo, adUnitId, weak_from_this());
}

void RewardBasedVideoAd::Show() {
    if (!loaded_) {
        Debug::LogWarning("Ads plug-in: rewarded video not ready to show");
        return;
    }
    auto keep = shared_from_this();
    loaded_ = false;
    showing_ = true;
    AdsPlugin::recordShown(AdKind::RewardedVideo, adUnitId_);
    OnAdOpening.raise();
    OnAdStarted.raise();
}

void RewardBasedVideoAd::finishLoad(uint64_t ticket, bool filled, const std::string& message) {
    if (ticket != loadTicket_) return;
    loadTicket_ = 0;
    auto keep = shared_from_this();
    loaded_ = filled;
    if (filled) OnAdLoaded.raise();
    else OnAdFailedToLoad.raise(message);
}

// Does nothing unless the video is showing, so a reward has to come before close.
void RewardBasedVideoAd::earnReward(const std::string& type, double amount) {
    if (!showing_) return;
    auto keep = shared_from_this();
    OnAdRewarded.raise(Reward{type, amount});
}

void RewardBasedVideoAd::close() {
    if (!showing_) return;
    auto keep = shared_from_this();
    showing_ = false;
    OnAdClosed.raise();
}

void RewardBasedVideoAd::leaveApplication() {
    if (!showing_) return;
    auto keep = shared_from_this();
    OnAdLeavingApplication.raise();
}

// ---- plug-in

void AdsPlugin::finish(AdKind kind, uint64_t ticket, const std::weak_ptr<void>& weak, bool filled,
                       const std::string& message) {
    std::shared_ptr<void> target = weak.lock();
    if (!target) return;
    switch (kind) {
        case AdKind::Banner: std::static_pointer_cast<BannerView>(target)->finishLoad(ticket, filled, message); break;
        case AdKind::Interstitial:
            std::static_pointer_cast<InterstitialAd>(target)->finishLoad(ticket, filled, message);
            break;
        case AdKind::RewardedVideo:
            std::static_pointer_cast<RewardBasedVideoAd>(target)->finishLoad(ticket, filled, message);
            break;
    }
}


void AdsPlugin::setMediationConsent(bool consent) { plugin().consent = consent; }
std::optional<bool> AdsPlugin::mediationConsent() { return plugin().consent; }

void AdsPlugin::setLoadOutcome(AdKind kind, LoadOutcome outcome, std::string failureMessage) {
    plugin().outcomes[kind] = Outcome{outcome, std::move(failureMessage)};
}

// Tickets start at 1, which leaves 0 free to mean that no load is awaited.
uint64_t AdsPlugin::queueLoad(AdKind kind, const std::string& adUnitId, std::weak_ptr<void> target) {
    auto& s = plugin();
    uint64_t ticket = ++s.nextTicket;
    s.pending.push_back(PendingLoad{kind, ticket, std::move(target), Time::frameCount()});
    keepLast(s.requests, LoadRequest{kind, adUnitId});
    ++s.requestCounts[kind];
    return ticket;
}

void AdsPlugin::deliverLoads() {
    auto& s = plugin();
    if (s.pending.empty()) return;
    // A load never answers in the frame that asked for it, as on a device; loads asked by the
    // handlers below wait for the next frame too.
    const int64_t frame = Time::frameCount();
    // Due loads are moved out before any handler runs, since a handler's LoadAd appends to the
    // pending list and would upset a loop over it. A load asked in frame 10 is held in frame 10
    // and due in frame 11.
    std::vector<PendingLoad> due;
    std::vector<PendingLoad> held;
    for (auto& p : s.pending) {
        if (p.askedInFrame >= frame || s.outcomes[p.kind].outcome == LoadOutcome::Hold) held.push_back(std::move(p));
        else due.push_back(std::move(p));
    }
    s.pending = std::move(held);
    for (const auto& p : due) {
        // Copied, so a handler that sets a new outcome cannot change the message while it is being
        // passed on.
        Outcome o = plugin().outcomes[p.kind];
        finish(p.kind, p.ticket, p.target, o.outcome == LoadOutcome::Fill, o.message);
    }
}

// Answers every pending load of the kind within this call, including one asked in the current
// frame. Other kinds keep their order.
void AdsPlugin::releaseHeld(AdKind kind, bool filled, const std::string& failureMessage) {
    auto& s = plugin();
    std::vector<PendingLoad> due;
    std::vector<PendingLoad> rest;
    for (auto& p : s.pending) (p.kind == kind ? due : rest).push_back(std::move(p));
    s.pending = std::move(rest);
    for (const auto& p : due) finish(p.kind, p.ticket, p.target, filled, failureMessage);
}

// Loads whose ad object is gone are left out, but one replaced by a newer LoadAd still counts
// until it is delivered.
size_t AdsPlugin::pendingLoads() {
    auto& s = plugin();
    return static_cast<size_t>(std::count_if(s.pending.begin(), s.pending.end(),
                                             [](const PendingLoad& p) { return !p.target.expired(); }));
}

const std::vector<AdsPlugin::LoadRequest>& AdsPlugin::loadRequests() { return plugin().requests; }
const std::vector<AdsPlugin::Shown>& AdsPlugin::shown() { return plugin().shown; }

// Counts every request since the last reset, so it can exceed the length of loadRequests, which is
// capped.
size_t AdsPlugin::loadRequestCount(AdKind kind) {
    auto& counts = plugin().requestCounts;
    auto it = counts.find(kind);
    return it == counts.end() ? 0 : it->second;
}

size_t AdsPlugin::bannersOnScreen() {
    auto& banners = plugin().banners;
    std::erase_if(banners, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    return static_cast<size_t>(std::count_if(banners.begin(), banners.end(), [](const std::weak_ptr<BannerView>& w) {
        auto b = w.lock();
        return b && b->isShowing();
    }));
}

void AdsPlugin::recordShown(AdKind kind, const std::string& adUnitId) { keepLast(plugin().shown, Shown{kind, adUnitId}); }

// Weak pointers keep this list from owning banners; expired ones are swept here so it does not
// grow with each banner made.
void AdsPlugin::trackBanner(const std::shared_ptr<BannerView>& banner) {
    auto& banners = plugin().banners;
    std::erase_if(banners, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    banners.push_back(banner);
}

void AdsPlugin::reset() {
    auto& s = plugin();
    // Whoever still holds the old shared video object keeps a dead one without handlers.
    if (s.rewarded) {
        s.rewarded->OnAdLoaded.clear();
        s.rewarded->OnAdFailedToLoad.clear();
        s.rewarded->OnAdOpening.clear();
        s.rewarded->OnAdStarted.clear();
        s.rewarded->OnAdRewarded.clear();
        s.rewarded->OnAdClosed.clear();
        s.rewarded->OnAdLeavingApplication.clear();
        s.rewarded->loadTicket_ = 0;
    }
    // Consent goes back to unset, outcomes to filled and tickets to 1. Banners and interstitials
    // held elsewhere live on, but their pending loads are never answered.
    s = PluginState{};
}

}  // namespace engine

/*
 * Tracks the videos and purchases one screen has asked for and hands each answer to the closure
 * given with its ask. An ask records an entry in the shared State, registers a handler with the
 * receiver and then calls the kit. When the receiver runs that handler, the free functions find
 * the entry by token, erase it and run its closure. The drop methods erase entry and handler
 * together, so a later answer finds nothing to run. Handlers hold the State rather than the
 * PendingRequests object, which may be destroyed first.
 */
#include "services/PendingRequests.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Object.h"
#include "services/AdVedioCallBack.h"
#include "services/OrvelSDK.h"
#include "services/PayCallback.h"

struct PendingRequests::State {
    struct Video {
        // Drawn from nextToken and captured by the handler. Answers are matched by token and not
        // by id, so a handler of an erased entry cannot claim a newer ask for the same id.
        uint64_t token = 0;
        int32_t adId = 0;
        // The receiver's request count right after this ask: a later ask moves it on.
        uint64_t askSerial = 0;
        bool reachedKit = false;
        engine::Handle<AdVedioCallBack> receiver;
        engine::Event<bool>::Id handler = 0;
        Answer answer;
    };
    struct Purchase {
        uint64_t token = 0;
        std::string productId;
        bool reachedKit = false;
        engine::Handle<PayCallback> receiver;
        PayCallback::PurchaseHandlers::Id handler = 0;
        Answer answer;
    };

    std::string screen;
    std::string whose;
    std::vector<Video> videos;
    std::vector<Purchase> purchases;
    uint64_t nextToken = 0;

    // The pointer goes into the vector: adding or erasing an entry can invalidate it, so look it
    // up again after either.
    Video* video(int32_t adId) {
        auto it = std::find_if(videos.begin(), videos.end(), [adId](const Video& v) { return v.adId == adId; });
        return it == videos.end() ? nullptr : &*it;
    }
    Purchase* purchase(const std::string& productId) {
        auto it = std::find_if(purchases.begin(), purchases.end(),
                               [&productId](const Purchase& p) { return p.productId == productId; });
        return it == purchases.end() ? nullptr : &*it;
    }
    // Takes back only the receiver's handler and leaves the entry to the caller. When the receiver
    // is gone there is nothing to take back.
    static void unregister(const Video& v) {
        if (AdVedioCallBack* r = v.receiver.get()) r->AdTrue.remove(v.handler);
    }
    static void unregister(const Purchase& p) {
        if (PayCallback* r = p.receiver.get()) r->PayTrue.remove(p.handler);
    }
    void eraseVideo(int32_t adId) {
        // The predicate also unregisters, so no handler stays behind at the receiver once its
        // entry, which holds the handler's id, is erased.
        std::erase_if(videos, [adId](const Video& v) {
            if (v.adId != adId) return false;
            unregister(v);
            return true;
        });
    }
    void erasePurchase(const std::string& productId) {
        std::erase_if(purchases, [&productId](const Purchase& p) {
            if (p.productId != productId) return false;
            unregister(p);
            return true;
        });
    }
};

namespace {

using State = PendingRequests::State;

// The kit's video answer reached the receiver: it is this request's when the receiver still
// stands at this ask.
// The state is taken by value: the handler that holds it goes while this runs.
void videoAnswered(std::shared_ptr<State> s, uint64_t token, bool watched) {
    auto it = std::find_if(s->videos.begin(), s->videos.end(), [token](const State::Video& v) { return v.token == token; });
    // No entry with this token means the request was dropped or already answered.
    if (it == s->videos.end()) return;
    // Moved out and erased before the closure runs, so the closure may ask again or drop requests
    // without touching the entry in use.
    State::Video entry = std::move(*it);
    s->videos.erase(it);
    State::unregister(entry);
    AdVedioCallBack* r = entry.receiver.get();
    // Example: this ask noted serial 4, then another ask moved the receiver to 5. The next answer
    // belongs to that later ask, so this entry, already erased, ends without its closure being
    // called.
    if (!r || r->ADid() != entry.adId || r->requestSerial() != entry.askSerial) {
        engine::Debug::LogWarning(s->screen + ": the answer is for video " + std::to_string(r ? r->ADid() : 0) +
                                  ", not " + s->whose + "; nothing is granted");
        return;
    }
    if (entry.answer) entry.answer(watched);
}

void purchaseAnswered(std::shared_ptr<State> s, uint64_t token, bool paid) {
    auto it = std::find_if(s->purchases.begin(), s->purchases.end(),
                           [token](const State::Purchase& p) { return p.token == token; });
    if (it == s->purchases.end()) return;
    // The receiver took the handler out when it called it.
    PendingRequests::Answer answer = std::move(it->answer);
    // Erased before the call, so the closure can ask for the same product again at once.
    s->purchases.erase(it);
    if (answer) answer(paid);
}

}  // namespace

PendingRequests::PendingRequests(std::string screen, std::string whose) : state_(std::make_shared<State>()) {
    state_->screen = std::move(screen);
    state_->whose = std::move(whose);
}

// The requests still out stay with their receivers, which hold the state until they answer.
PendingRequests::~PendingRequests() = default;

bool PendingRequests::askVideo(int32_t adId, Answer answer) {
    State& s = *state_;
    AdVedioCallBack* receiver = AdVedioCallBack::GetinstanceCallBack();
    if (!receiver) {
        engine::Debug::LogError(s.screen + ": there is no video receiver, so no video can be asked for");
        return false;
    }
    // An entry tied to a receiver that is gone or was replaced cannot be answered by the current
    // one. It is erased so that the code below registers afresh.
    if (State::Video* v = s.video(adId); v && v->receiver.get() != receiver) s.eraseVideo(adId);
    if (videoPending(adId)) {
        engine::Debug::Log(s.screen + ": video " + std::to_string(adId) + " is already asked for; waiting for its answer");
        return false;
    }
    // Has to come before requestSerial() is read below, so that the serial noted is the one that
    // belongs to this ask.
    receiver->setADid(adId);
    // An entry found here belongs to an ask that did not reach the kit, since a pending one has
    // returned above. Its handler is reused, because a second registration would let one answer
    // run two handlers.
    State::Video* v = s.video(adId);
    if (!v) {
        State::Video entry;
        entry.token = ++s.nextToken;
        entry.adId = adId;
        entry.receiver.reset(receiver);
        std::shared_ptr<State> kept = state_;
        // Copied out because entry is moved into the list below, while the closure needs the token
        // for as long as it is registered.
        const uint64_t token = entry.token;
        entry.handler = receiver->AdTrue.add([kept, token](bool watched) { videoAnswered(kept, token, watched); });
        s.videos.push_back(std::move(entry));
        v = &s.videos.back();
    }
    // Refreshed on a repeated ask too; with the old serial the reused handler would reject the
    // answer to this one.
    v->askSerial = receiver->requestSerial();
    v->answer = std::move(answer);
    v->reachedKit = OrvelSDK::newShowAd(adId, -1);
    return true;
}

bool PendingRequests::askPurchase(const std::string& productId, Answer answer) {
    State& s = *state_;
    PayCallback* receiver = PayCallback::GetinstancePayCallBack();
    if (!receiver) {
        engine::Debug::LogError(s.screen + ": there is no purchase receiver, so nothing can be bought");
        return false;
    }
    if (purchasePending(productId)) {
        engine::Debug::Log(s.screen + ": '" + productId + "' is already being bought; waiting for its answer");
        return false;
    }
    // Registered anew, also after an ask that never reached the kit: the receiver answers about
    // the product added last.
    s.erasePurchase(productId);
    State::Purchase entry;
    entry.token = ++s.nextToken;
    entry.productId = productId;
    entry.receiver.reset(receiver);
    entry.answer = std::move(answer);
    std::shared_ptr<State> kept = state_;
    const uint64_t token = entry.token;
    entry.handler = receiver->PayTrue.add(productId, [kept, token](bool paid) { purchaseAnswered(kept, token, paid); });
    s.purchases.push_back(std::move(entry));
    const bool reached = OrvelSDK::doCharge(productId);
    // Looked up again by product because the list may have changed during the charge call: an
    // answer that came within it has already erased the entry.
    if (State::Purchase* p = s.purchase(productId)) p->reachedKit = reached;
    return true;
}

// Pending takes an entry, a kit that accepted the call and a receiver that still exists. Without
// the receiver no answer can come, so a new ask must not be blocked.
bool PendingRequests::videoPending(int32_t adId) const {
    State::Video* v = state_->video(adId);
    return v && v->reachedKit && v->receiver.get();
}

bool PendingRequests::purchasePending(const std::string& productId) const {
    State::Purchase* p = state_->purchase(productId);
    return p && p->reachedKit && p->receiver.get();
}

// Checking by id is enough, since the asks keep at most one entry for each video id and product.
bool PendingRequests::anyPending() const {
    for (const State::Video& v : state_->videos)
        if (videoPending(v.adId)) return true;
    for (const State::Purchase& p : state_->purchases)
        if (purchasePending(p.productId)) return true;
    return false;
}

void PendingRequests::dropVideo(int32_t adId) { state_->eraseVideo(adId); }

// With the handler removed from PayTrue, a late answer can no longer reach this request; if no
// other handler waits for the product, PayCallback just logs a warning.
void PendingRequests::dropPurchase(const std::string& productId) { state_->erasePurchase(productId); }

void PendingRequests::dropAll() {
    State& s = *state_;
    // Unregister before clearing: the entries hold the handler ids needed to do it.
    for (const State::Video& v : s.videos) State::unregister(v);
    for (const State::Purchase& p : s.purchases) State::unregister(p);
    s.videos.clear();
    s.purchases.clear();
}

/*
 * Routes the publisher kit's textual purchase results to the screen that is waiting for one. The
 * first component to wake becomes the receiver and subscribes handleResult to the kit's message.
 * From there the product of the latest add selects the entry in PayTrue, which is taken out and
 * called. So a handler has to be added before its purchase is asked for.
 */
#include "services/PayCallback.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/PublisherKit.h"

VANTORIA_REGISTER_COMPONENT(PayCallback);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PayCallback::resetStatics(); });
    return true;
}();
}  // namespace

PayCallback* PayCallback::GetinstancePayCallBack() { return _instance.get(); }

void PayCallback::resetStatics() { _instance.reset(); }

void PayCallback::awake() {
    // A second receiver would split the screens' handlers from the one the kit's answer finds.
    if (PayCallback* kept = _instance.get(); kept && kept != this) {
        engine::Debug::LogWarning("PayCallback: a second receiver was removed; the first one stays");
        engine::Destroy(gameObject());
        return;
    }
    _instance.reset(this);
    engine::DontDestroyOnLoad(gameObject());
    onMessage(engine::PublisherKit::kResultMethod, [this](const std::string& text) { handleResult(text); });
}

void PayCallback::handleResult(const std::string& result) {
    // The product is not read from the result text: the latest add decides it, even if that entry
    // has since been removed.
    const std::string& product = PayTrue.lastAsked();
    PurchaseHandlers::Handler handler = PayTrue.take(product);
    if (!handler) {
        engine::Debug::LogWarning("PayCallback: a purchase result arrived with no screen waiting for '" + product + "'");
        return;
    }
    answerText_ = result;
    // Only the first character is tested: "1|abc" reports true, "01" reports false.
    handler(result.rfind('1', 0) == 0);
    answerText_.clear();
}

PayCallback::PurchaseHandlers::Id PayCallback::PurchaseHandlers::add(const std::string& productId, Handler handler) {
    return addEntry(productId, nullptr, std::move(handler));
}

PayCallback::PurchaseHandlers::Id PayCallback::PurchaseHandlers::addEntry(const std::string& productId, const void* owner,
                                                                          Handler handler) {
    // The counter is raised before use, so the first id is 1 and an Id still at 0 matches no
    // entry.
    entries_.push_back({++nextId_, productId, owner, std::move(handler)});
    lastAsked_ = productId;
    return nextId_;
}

void PayCallback::PurchaseHandlers::remove(Id id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void PayCallback::PurchaseHandlers::removeAll(const void* owner) {
    // Handlers added without an object carry a null owner, so a null argument removes all of
    // those.
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

PayCallback::PurchaseHandlers::Handler PayCallback::PurchaseHandlers::take(const std::string& productId) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->productId != productId) continue;
        // Moved out first because erase destroys the entry; the loop must end there too, as erase
        // invalidates the iterator.
        Handler fn = std::move(it->fn);
        entries_.erase(it);
        return fn;
    }
    return {};
}

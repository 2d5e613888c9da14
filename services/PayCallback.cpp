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
    if (PayTrue.empty()) {
        engine::Debug::LogWarning("PayCallback: a purchase result arrived with no screen waiting for it");
        return;
    }
    PayTrue.raise(result.rfind('1', 0) == 0);
}

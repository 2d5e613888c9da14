// The text messages both Android kits send: the maker's kit (billing, game service, quests, gifts,
// cloud saves, push payloads), the install referrer and notification openings the application
// object takes, and the publisher's purchase and video results. The first byte picks the
// message, the rest is its text.
#include <string>

#include "FuzzSupport.h"
#include "core/CarData.h"
#include "platform/Messaging.h"
#include "platform/Object.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "platform/PublisherKit.h"
#include "shell/ApplicationController.h"

namespace {
constexpr const char* kApplicationMessages[] = {"referrerReceived", "openedFromNotification"};

// The receivers and the application object that acts on the payloads, made once.
void setUpReceivers() {
    static bool done = false;
    if (done) return;
    done = true;
    KestronaManager::instance();
    auto* app = engine::GameObject::create("ApplicationController")->AddComponent<ApplicationController>();
    for (const char* model : {"alpha", "beta"}) {
        CarData car;
        car.model = model;
        car.price = 1000;
        app->data().cars.push_back(car);
    }
    ApplicationController::menuHooks = {};
    ApplicationController::menuHooks.displayPopup = [](const std::string&, const std::string&) {};
    ApplicationController::menuHooks.addPopupButton = [](const std::string&, std::function<void()>,
                                                         ApplicationController::PopupButtonColor) {};
    ApplicationController::menuHooks.displayFreeCarPopup = [](const std::string&, int32_t) {};
    ApplicationController::menuHooks.buttonBonusGameClicked = [] {};
    engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
    engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
}

// The first byte picks the receiver and its message; the rest is the text.
void deliver(const uint8_t* data, size_t size) {
    const std::string text(fuzz::text(data + 1, size - 1));
    const auto& messages = KestronaManager::messages();
    const size_t pick = data[0] % (messages.size() + 4);
    if (pick < messages.size()) {
        FUZZ_CHECK(engine::SendMessage(KestronaManager::kObjectName, messages[pick].name, text));
    } else if (pick < messages.size() + 2) {
        FUZZ_CHECK(engine::SendMessage("ApplicationController", kApplicationMessages[pick - messages.size()], text));
    } else if (pick == messages.size() + 2) {
        PayCallback* pay = PayCallback::GetinstancePayCallBack();
        FUZZ_CHECK(pay != nullptr);
        pay->PayTrue.add("sc001", [](bool) {});
        FUZZ_CHECK(engine::SendMessage(PayCallback::kObjectName, engine::PublisherKit::kResultMethod, text));
        pay->PayTrue.take("sc001");
    } else {
        FUZZ_CHECK(engine::SendMessage(AdVedioCallBack::kObjectName, engine::PublisherKit::kResultMethod, text));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    setUpReceivers();
    if (size == 0) return 0;
    deliver(data, size);
    // The kits' call records would otherwise grow run after run.
    KestronaTools::KitCallLog::clear();
    engine::PublisherKit::clearCalls();
    return 0;
}

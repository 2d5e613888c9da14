#pragma once
#include <string>

#include "platform/Event.h"
#include "platform/Object.h"

// Receives the publisher kit's purchase answers as the text message "handleResult" to the scene
// object "PayCallback" and calls the handlers the asking screen added to PayTrue: true when the
// answer begins with "1", false for any other. Each handler removes itself when called.
// One per run: it survives scene loads and a later copy removes itself when it wakes.
class PayCallback final : public engine::Component {
public:
    static constexpr const char* kObjectName = "PayCallback";

    engine::Event<bool> PayTrue;

    // The receiver, stored when it wakes; none before.
    static PayCallback* GetinstancePayCallBack();

    void awake() override;
    void handleResult(const std::string& result);

    static void resetStatics();

private:
    static inline engine::Handle<PayCallback> _instance;
};

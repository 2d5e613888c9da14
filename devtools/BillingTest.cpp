/*
 * Sends billing requests from buttons and logs how they end. Inventory answers come through a
 * manager event, to which the screen subscribes once; purchase answers come through the delegate
 * passed with each purchase. Both end in free functions that need no screen.
 */
#include "devtools/BillingTest.h"

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/KestronaManager.h"

VANTORIA_REGISTER_COMPONENT(BillingTest);

namespace {
void logPurchaseCount(const std::vector<KestronaTools::Purchase>& purchases, const std::vector<KestronaTools::SkuInfo>&) {
    engine::Debug::Log(std::to_string(purchases.size()));
}

// The optional text is ignored, so a failed purchase logs just "Success: False".
void logSuccess(bool success, const std::optional<std::string>&) {
    engine::Debug::Log(std::string("Success: ") + (success ? "True" : "False"));
}
}  // namespace

void BillingTest::onEnable() {
    DeveloperScreen::onEnable();
    // Once per screen and free of it: the subscription stays for good, so it must not reach
    // a destroyed screen, nor count an answer twice after the screen was switched off and on.
    if (subscribed_) return;
    subscribed_ = true;
    KestronaManager::queryInventorySucceededEvent.add(logPurchaseCount);
}

// Made at the first purchase and then reused, so each consumable purchase passes the same delegate
// object. The reference points into this screen and is valid only as long as the screen lives.
KestronaTools::IAB::purchaseCompletionEventDelegate& BillingTest::callbackA() {
    if (!callbackA_) callbackA_.emplace(logSuccess);
    return *callbackA_;
}

KestronaTools::IAB::purchaseCompletionEventDelegate& BillingTest::callbackB() {
    if (!callbackB_) callbackB_.emplace(logSuccess);
    return *callbackB_;
}

void BillingTest::onGUI() {
    using KestronaTools::IAB;
    // The axes scale separately: 1440 by 800 pixels give 3 across and 2 down.
    DeveloperGUI::setScale(DeveloperGUI::screenWidth() / 480.0f, DeveloperGUI::screenHeight() / 400.0f);
    DeveloperGUI::BeginArea({48, 40, 384, 400});
    if (DeveloperGUI::LayoutButton("Request Product Data")) IAB::queryInventory({kConsumableSku, kNonConsumableSku});
    if (DeveloperGUI::LayoutButton("Purchase Consumable"))
        IAB::purchaseProduct(kConsumableSku, IAB::CONSUMABLE_PAYLOAD, callbackA());
    if (DeveloperGUI::LayoutButton("Purchase Nonconsumable"))
        IAB::purchaseProduct(kNonConsumableSku, IAB::NON_CONSUMABLE_PAYLOAD, callbackB());
    if (DeveloperGUI::LayoutButton("Consume Product")) IAB::consumeProduct(kNonConsumableSku);
    DeveloperGUI::EndArea();
}

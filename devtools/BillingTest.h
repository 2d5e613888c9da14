#pragma once
#include <optional>

#include "devtools/DeveloperGUI.h"
#include "services/KestronaTools.h"

// Developer screen for the maker kit's billing: four buttons that ask for the inventory, buy a
// consumable and a non-consumable product and consume the latter. No game code places it.
class BillingTest final : public DeveloperScreen {
public:
    static constexpr const char* kConsumableSku = "new_coin_6";
    static constexpr const char* kNonConsumableSku = "new_coin_5";

    void onEnable() override;
    void onGUI() override;

private:
    KestronaTools::IAB::purchaseCompletionEventDelegate& callbackA();
    KestronaTools::IAB::purchaseCompletionEventDelegate& callbackB();

    std::optional<KestronaTools::IAB::purchaseCompletionEventDelegate> callbackA_;
    std::optional<KestronaTools::IAB::purchaseCompletionEventDelegate> callbackB_;
    bool subscribed_ = false;
};

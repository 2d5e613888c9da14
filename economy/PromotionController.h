#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/Promotion.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Animation;
class Button;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

// A time-limited offer the game server sends with the settings: a picture, a price and a bundle
// of coins, tickets, a bike and no ads, bought through the billing kit, or a link to a store page.
// Each promotion shows once; the menu queues it at an ordinary start while one is unshown.
class PromotionController final : public engine::Component {
public:
    static constexpr engine::Vector2 kPurchaseBox{965, 558};
    static constexpr engine::Vector2 kLinkBox{965, 470};
    // The billing kit may never answer; the loading overlay gives way after this long, and a late
    // answer still completes the purchase.
    static constexpr float kPurchaseWaitSeconds = 30;
    static constexpr size_t kMaxShownMessage = 120;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::RectTransform> box;
    engine::Handle<engine::RawImage> image;
    engine::Handle<engine::Text> oldPriceLabel;
    engine::Handle<engine::Text> priceLabel;
    engine::Handle<engine::Text> timeLeftLabel;
    engine::Handle<engine::GameObject> bottomGO;
    engine::Handle<engine::Animation> popupAnimation;
    engine::Handle<engine::Button> buyButton;
    engine::Handle<engine::Button> closeButton;
    bool isTimerActive = false;

    static inline std::optional<Promotion> currentPromotion;
    static inline float timeLeft = 0;
    static inline float lastTimerUpdate = -5;

    static PromotionController* instance() { return _instance.get(); }
    static void resetStatics();
    static bool isOpen();
    static bool hasPromotion();
    static void display();
    void hide();
    void buttonBuyClicked();
    void updateValues();
    void updateTimer();

    // The price texts: the store's price of the product when one is stored, else the server's.
    static std::string getPrice(const Promotion& p);
    static std::string getOldPrice(const Promotion& p);
    static bool isPromoted(const Promotion& p);
    static void setPromoted(const Promotion& p, bool promoted);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;
    void update() override;

private:
    engine::Routine displayRoutine();
    void purchaseCompleted(const Promotion& bought, bool success, const std::optional<std::string>& message);

    bool purchasePending_ = false;
    static inline const PromotionController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<PromotionController> _instance;
};

#pragma once
#include <cstdint>
#include <string>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Animation;
class Button;
class RawImage;
class Text;
}  // namespace engine

// The starter pack: coins, tickets and a bike for one real-money product, offered for a window
// of the synced offer's duration from the first launch. The popup shows the contents and the
// time left, which the main screen's icon shows too; a purchase grants the contents once and
// ends the offer for good.
class StarterPackController final : public engine::Component {
public:
    static constexpr const char* kProduct = "sc001";
    // The install time stamp of a player who bought the pack.
    static constexpr int32_t kBought = 1;

    static inline float lastTimerUpdate = -5;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::RawImage> carImage;
    engine::Handle<engine::Text> coinLabel;
    engine::Handle<engine::Text> ticketLabel;
    engine::Handle<engine::Text> priceLabel;
    engine::Handle<engine::Text> oldPriceLabel;
    engine::Handle<engine::Text> timeLeftLabel;
    engine::Handle<engine::Text> iconTimeLeftLabel;
    engine::Handle<engine::Text> ribbonLabel;
    engine::Handle<engine::Animation> popupAnimation;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Button> buyButton;

    static StarterPackController* instance() { return _instance.get(); }
    static bool isOpen();
    static void resetStatics();
    // "HH:MM:SS" of whole seconds, the hours not wrapped at a day; below zero reads as zero.
    static std::string countdown(int64_t seconds);

    static void display();
    void hide();
    void buttonCloseClicked();
    void buttonBuyClicked();
    void updateValues();
    void updateTimer(bool refresh);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    engine::Routine displayDelayed();
    void rwardGift(bool isTrue);
    // What the paid pack gives, with or without this screen; false when the offer is gone.
    static bool grantGift();
    bool offered() const;

    engine::Event<>::Id closeClick_ = 0;
    engine::Event<>::Id buyClick_ = 0;
    PendingRequests purchases_{"StarterPackController", "the starter pack's"};
    static inline const StarterPackController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<StarterPackController> _instance;
};

#pragma once
#include <cstdint>
#include <functional>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Animation;
class Button;
class Image;
class Text;
}  // namespace engine

// The continue offer of the race scene: a timed panel that sells, for a rewarded video or for
// tickets, a second chance after a crash or a skip of a career race lost twice. The component
// is enabled exactly while the offer is open.
class ExtraLifeUIController final : public engine::Component {
public:
    static constexpr float kOpenSeconds = 6;
    static constexpr float kAfterPurchaseSeconds = 8;
    static constexpr int32_t kSecondChancePrice = 1;
    static constexpr int32_t kSkipPrice = 5;
    static constexpr int32_t kSkipVideo = 1;
    static constexpr int32_t kSecondChanceVideo = 2;

    // Length of the countdown; keeps its last value until the next opening.
    static inline float timerDuration = kOpenSeconds;

    // The store overlay lives in the garage and economy subsystem; until it is in the race
    // scene it is reached through these. Unset, the ticket shortfall opens nothing.
    static inline std::function<void()> displayTicketStore;
    // The store's ticketPurchased event, raised by the store for a completed ticket purchase.
    static inline engine::Event<> storeTicketPurchased;

    float timerLeft = 0;
    bool isRace = false;
    engine::Handle<engine::Animation> animator;
    engine::Handle<engine::Image> timerProgressFG;
    engine::Handle<engine::Text> messageLabel;
    engine::Handle<engine::GameObject> skipWithAdButton;
    engine::Handle<engine::GameObject> skipWithTicketButton;
    engine::Handle<engine::Text> ticketLabel;
    engine::Handle<engine::GameObject> lifeIcon;
    engine::Handle<engine::GameObject> skipIcon;
    // The decline button; the video and ticket buttons are the two objects above.
    engine::Handle<engine::Button> cancelButton;

    // The cached offer, else the one of the loaded scenes.
    static ExtraLifeUIController* instance() { return _instance.get(); }
    static bool isOpen();
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    void display(bool skipRace);
    void hide();

    void buttonContinueWithAdClicked();
    void buttonContinueWithTicketClicked();
    void buttonCancelClicked();
    void Skip(bool isTrue);
    void ContinueGame(bool isTrue);
    void ticketPurchased();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    void bindButtons(bool bind);
    // Whether a video answer still has an open offer to act on.
    bool offerStillOpen() const;

    bool buttonsBound_ = false;
    PendingRequests videos_{"ExtraLifeUIController", "the continue offer's"};
    static inline const ExtraLifeUIController* hookOwner_ = nullptr;
    static inline engine::InstanceSlot<ExtraLifeUIController> _instance;
};

#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class RawImage;
class Text;
}  // namespace engine

// Announces a bike lent for a number of hours (a quest reward or a push notification), with a
// picture of the bike. The rental itself is the data store's; this only tells the player.
class FreeCarPopupController final : public engine::Component {
public:
    engine::Handle<engine::Text> messageLabel;
    engine::Handle<engine::RawImage> carTexture;
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Button> closeButton;

    // Stored when the pop-up wakes, else the one of the loaded scenes.
    static FreeCarPopupController* instance() { return _instance.get(); }
    static void resetStatics();
    // The hours of a rental of that many seconds, to the nearest whole hour, halves to even.
    static int32_t hoursOf(int64_t seconds);

    // Shows the pop-up at the end of this frame; duration in whole hours.
    static void display(const std::string& carModel, int32_t duration);
    static void hide();
    void buttonCloseClicked();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine show(std::string carModel, int32_t duration);

    static inline engine::InstanceSlot<FreeCarPopupController> _instance;
};

#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// The login calendar: 28 day tiles in four weeks. Once a calendar day the player collects the
// next day's coins, tickets or free case, or twice that for a video. A missed day starts the
// calendar again at day 1.
class DailyLoginBonusController final : public engine::Component {
public:
    static constexpr int32_t kDays = 28;
    static constexpr int32_t kDoubleVideo = 6;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> containerBonus;
    engine::Handle<engine::GameObject> collectButton;
    engine::Handle<engine::Text> waitTimeLeftLabel;
    engine::Handle<engine::Text> collectDescription;
    std::vector<DailyBonusSprites> bonusRewardSprites;
    engine::Handle<engine::GameObject> containerMultiply;
    engine::Handle<engine::Image> backdrop;
    engine::Handle<engine::Button> doubleButton;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Button> multiplyOfferButton;

    float lastUpdate = 0;
    int32_t nextBonusDayNumber = 0;
    bool canClaim = false;

    static DailyLoginBonusController* instance() { return _instance.get(); }
    static void resetStatics();
    static bool isOpen();
    static bool canClaimBonus();
    static void display();
    // The reward of a day by its index, 0 to 27; an empty record outside.
    static DailyLoginBonus bonusForDay(int32_t index);

    void hide();
    void calculateBonus();
    void buttonClaimNowClicked();
    void adButton();
    void DoubleClaimNowClicked(bool watched);
    void buttonCloseClicked();
    void showADobj();
    void updateDays();
    void UpdateTime();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;
    void update() override;

private:
    engine::Routine displayRoutine();
    void claim(bool doubled);
    void bindButtons(bool bind);

    PendingRequests videos_{"DailyLoginBonusController", "the login calendar's"};
    static inline const DailyLoginBonusController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<DailyLoginBonusController> _instance;
};

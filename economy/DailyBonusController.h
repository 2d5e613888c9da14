#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// One day tile of the streak panel.
struct DailyBonusView {
    engine::Handle<engine::GameObject> selection;
    engine::Handle<engine::Text> dayLabel;
    engine::Handle<engine::Text> coinLabel;
    engine::Handle<engine::Text> ticketLabel;
    void readFields(engine::FieldReader& r);
};

// The daily-race streak: one daily race a calendar day on days in a row. Day n offers the n-th
// daily race of the catalogue with a ticket bonus that grows over six days; a missed day starts
// again at day 1. The results screen pays the tickets and moves the stored streak on.
class DailyBonusController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Text> dailyBonusLabel;
    engine::Handle<engine::GameObject> raceButton;
    engine::Handle<engine::GameObject> waitObj;
    engine::Handle<engine::Text> timerLabel;
    std::vector<DailyBonusView> dailyBonuses;
    engine::Handle<engine::Button> closeButton;

    static inline std::array<int32_t, 6> dailyBonusTickets{1, 1, 1, 1, 2, 3};
    int32_t nextBonusDayNumber = 1;
    float lastUpdate = 0;
    bool canClaim = false;

    static DailyBonusController* instance() { return _instance.get(); }
    static void resetStatics();
    static bool isOpen();
    static bool canClaimBonus();
    static void display();
    void hide();
    // The tile at that index, or the last tile past the end; none without tiles.
    const DailyBonusView* bonusForDay(int32_t daynumber) const;

    void calculateBonus();
    void updateDays();
    void updateWaitTimeLeft();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    engine::Routine displayRoutine();
    void languageChanged(const std::string&);
    void raceClicked();

    static inline const DailyBonusController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<DailyBonusController> _instance;
};

#pragma once
#include <functional>
#include <string>
#include <type_traits>

#include "core/DataController.h"
#include "platform/Preferences.h"
#include "support/EngineFixture.h"

// A fresh installation for each test: an empty in-memory store, the clocks fixed at
// 2026-01-01 00:00 UTC (03:00 local) and a store object that has read nothing yet.
class DataControllerFixture : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        savedVipFormula_ = DataController::vipLevelFormula;
        savedFreeCar_ = DataController::freeCarHoursLeft;
        savedWins_ = DataController::onWinsWritten;
        savedPurchase_ = DataController::onCarPurchased;
        DataController::resetInstance();
    }
    void TearDown() override {
        DataController::vipLevelFormula = savedVipFormula_;
        DataController::freeCarHoursLeft = savedFreeCar_;
        DataController::onWinsWritten = savedWins_;
        DataController::onCarPurchased = savedPurchase_;
        EngineFixture::TearDown();
    }

    static DataController& dc() { return *DataController::instance(); }
    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }

    // Forces the VIP level whatever the points are.
    static void vipLevelIs(int32_t level) {
        DataController::vipLevelFormula = [level](int32_t, const std::array<int32_t, 5>&) { return level; };
    }

private:
    DataController::VipLevelFormula savedVipFormula_;
    std::function<int32_t(const std::string&)> savedFreeCar_;
    std::function<void(int32_t)> savedWins_;
    std::function<void(const std::string&)> savedPurchase_;
};

// Subscribes for the scope of the object, as a screen does while it is enabled.
template <typename... A>
class Subscription {
public:
    Subscription(engine::Event<A...>& event, std::type_identity_t<std::function<void(A...)>> handler)
        : event_(event), id_(event.add(std::move(handler))) {}
    ~Subscription() { event_.remove(id_); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    engine::Event<A...>& event_;
    typename engine::Event<A...>::Id id_;
};

/*
 * Holds the settings and runtime state of a single gauge: which quantity it shows, in which form,
 * and over which range. The settings come in through readFields, awake fills the handles, and
 * update works from those handles alone.
 */
#pragma once
#include <array>
#include <cstdint>

#include "core/Enums.h"
#include "platform/Object.h"

namespace engine {
class FieldReader;
class TextMesh;
}  // namespace engine
class CarController;

enum class DashboardType : int32_t { Speed = 0, Rpm = 1, Gear = 2, Distance = 3 };
template <> struct EnumTraits<DashboardType> {
    static constexpr std::array<EnumEntry<DashboardType>, 4> entries{{{DashboardType::Speed, "Speed"},
                                                                      {DashboardType::Rpm, "Rpm"},
                                                                      {DashboardType::Gear, "Gear"},
                                                                      {DashboardType::Distance, "Distance"}}};
};

enum class IndicatorType : int32_t { Analog = 0, Digital = 1, Bar = 2 };
template <> struct EnumTraits<IndicatorType> {
    static constexpr std::array<EnumEntry<IndicatorType>, 3> entries{
        {{IndicatorType::Analog, "Analog"}, {IndicatorType::Digital, "Digital"}, {IndicatorType::Bar, "Bar"}}};
};

// A gauge of the instrument cluster on a bike model: a needle, a number or a bar showing the
// bike's speed, engine revolutions, gear or distance.
class Dashboard final : public engine::Component {
public:
    static constexpr float milesPerKilometre = 0.6213712f;
    static constexpr float digitalInterval = 0.1f;

    DashboardType dashboardType = DashboardType::Speed;
    IndicatorType indicatorType = IndicatorType::Analog;
    engine::Handle<engine::GameObject> indicatorObj;
    // Needle angles in degrees at zero and at maxValue. A Bar gauge takes the same pair as x
    // scales, so the defaults suit a needle.
    float minAngle = 0;
    float maxAngle = 180;
    float maxValue = 100;
    // At most one of these three is set, the one matching indicatorType; awake chooses it and
    // update tests it before drawing.
    engine::Handle<engine::GameObject> analog;
    engine::Handle<engine::TextMesh> digital;
    engine::Handle<engine::GameObject> bar;
    bool speedUnitKMH = true;
    // Game time that must pass before the Digital text is written again.
    float nextUIUpdate = 0;
    engine::Handle<CarController> carController;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void speedUnitChanged(bool newUnit);

private:
    float speed(const CarController& car) const;
    // Share of maxValue, or 0 for a gauge with no range.
    float fraction(float value) const;
};

/*
 * Drives one gauge from the bike it is mounted on. The awake step finds the CarController and
 * resolves the indicator object into the one handle that fits indicatorType. After that, update
 * reads the car, converts speed to the chosen unit and turns the needle, writes the number or
 * scales the bar. The unit is read once in awake and then follows the speedUnitChanged event while
 * the component is enabled. A gauge without a car or a usable indicator logs a warning and draws
 * nothing.
 */
#include "race_ui/Dashboard.h"

#include <string>

#include "core/DataController.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CarController.h"

using engine::Mathf;

VANTORIA_REGISTER_COMPONENT(Dashboard);

void Dashboard::readFields(engine::FieldReader& r) {
    r.read("dashboardType", dashboardType);
    r.read("indicatorType", indicatorType);
    r.read("indicatorObj", indicatorObj);
    r.read("minAngle", minAngle);
    r.read("maxAngle", maxAngle);
    r.read("maxValue", maxValue);
}

void Dashboard::awake() {
    // The search starts at the gauge's own object and climbs through its parents, so the nearest
    // CarController wins.
    for (engine::GameObject* g = gameObject(); g; g = g->parent())
        if (CarController* car = g->GetComponent<CarController>()) {
            carController.reset(car);
            break;
        }
    if (!carController) engine::Debug::LogWarning("Dashboard '" + gameObject()->name + "' is not on a bike; it shows nothing");

    engine::GameObject* indicator = indicatorObj.get();
    switch (indicatorType) {
        case IndicatorType::Analog: analog.reset(indicator); break;
        case IndicatorType::Digital: digital.reset(indicator ? indicator->GetComponent<engine::TextMesh>() : nullptr); break;
        case IndicatorType::Bar: bar.reset(indicator); break;
    }
    // Catches an unset indicatorObj as well as a Digital gauge whose object carries no TextMesh.
    if (!analog && !digital && !bar)
        engine::Debug::LogWarning("Dashboard '" + gameObject()->name + "' has no " +
                                  std::string(enumName(indicatorType)) + " indicator; it shows nothing");
    speedUnitKMH = DataController::instance()->speedUnitKMH();
}

void Dashboard::onEnable() { DataController::speedUnitChanged.add(this, &Dashboard::speedUnitChanged); }

void Dashboard::onDisable() { DataController::speedUnitChanged.remove(this, &Dashboard::speedUnitChanged); }

void Dashboard::speedUnitChanged(bool newUnit) { speedUnitKMH = newUnit; }

float Dashboard::speed(const CarController& car) const {
    return speedUnitKMH ? car.currentSpeed : car.currentSpeed * milesPerKilometre;
}

// The share is not clamped here. With maxValue 100 a value of 120 gives 1.2, which the bar cuts to
// 1 while the needle turns past maxAngle.
float Dashboard::fraction(float value) const { return maxValue != 0 ? value / maxValue : 0.0f; }

void Dashboard::update() {
    const CarController* car = carController.get();
    if (!car) return;
    switch (indicatorType) {
        case IndicatorType::Analog: {
            engine::GameObject* needle = analog.get();
            if (!needle) return;
            float value = 0;
            if (dashboardType == DashboardType::Speed) value = speed(*car);
            else if (dashboardType == DashboardType::Rpm) value = car->currentRPM;
            engine::Vector3 e = needle->transform().localEulerAngles();
            // Only the z angle changes. With the default range of 0 to 180 and maxValue 100, a
            // speed of 50 gives 0.5 and so 90 degrees.
            needle->transform().setLocalEulerAngles({e.x, e.y, minAngle + fraction(value) * (maxAngle - minAngle)});
            break;
        }
        case IndicatorType::Digital: {
            engine::TextMesh* text = digital.get();
            if (!text) return;
            const float now = engine::Time::time();
            // Limits the text to about ten rewrites a second; the needle and the bar move on every
            // update.
            if (now <= nextUIUpdate) return;
            nextUIUpdate = now + digitalInterval;
            switch (dashboardType) {
                // Rounded up, so 100 km/h becomes 62.14 mph and shows as 63.
                case DashboardType::Speed: text->text = std::to_string(Mathf::CeilToInt(speed(*car))); break;
                case DashboardType::Rpm: text->text = std::to_string(Mathf::CeilToInt(car->currentRPM)); break;
                case DashboardType::Gear: text->text = std::to_string(car->currentGear); break;
                case DashboardType::Distance: text->text = engine::Culture::fixed(car->getDistance(), 2); break;
            }
            break;
        }
        case IndicatorType::Bar: {
            engine::GameObject* g = bar.get();
            if (!g) return;
            float value = 0;
            switch (dashboardType) {
                case DashboardType::Speed: value = speed(*car); break;
                case DashboardType::Rpm: value = car->currentRPM; break;
                case DashboardType::Gear: value = static_cast<float>(car->currentGear); break;
                case DashboardType::Distance: value = car->getDistance(); break;
            }
            engine::Vector3 s = g->transform().localScale();
            // A bar reuses the two angle fields as its x scale when empty and when full, so they
            // hold scale factors here, not degrees.
            s.x = minAngle + (maxAngle - minAngle) * Mathf::Clamp01(fraction(value));
            g->transform().setLocalScale(s);
            break;
        }
    }
}

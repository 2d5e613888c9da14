/*
 * Fills the bike catalogue, settings, store data and countries from scene fields, and answers
 * lookups over them with linear scans. Lookups that return pointers point into these vectors, so
 * adding or removing entries can leave them dangling.
 */
#include "core/ApplicationController.h"

#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(ApplicationController);

ApplicationController* ApplicationController::instance() { return _instance.get(); }

void ApplicationController::readFields(engine::FieldReader& r) {
    r.read("cars", cars);
    r.read("syncedData", syncedData);
    r.read("storedata", storedata);
    r.read("countries", countries);
}

void ApplicationController::numberCars() {
    for (size_t i = 0; i < cars.size(); ++i) cars[i].number(static_cast<int32_t>(i));
}

CarData* ApplicationController::getCarWithModel(const std::string& model) {
    ApplicationController* app = instance();
    if (!app || app->cars.empty()) {
        engine::Debug::LogError("No bike catalogue to find '" + model + "' in");
        return nullptr;
    }
    for (auto& car : app->cars)
        if (car.model == model) return &car;
    // A non-null result does not prove a match; a caller that needs the exact bike has to compare
    // its model.
    return &app->cars.front();
}

std::string ApplicationController::GetLastPurchasedCar() const {
    if (cars.empty()) return {};
    // Scanning backwards makes catalogue order decide, not purchase time.
    for (auto it = cars.rbegin(); it != cars.rend(); ++it)
        if (it->isPurchased()) return it->model;
    return cars.front().model;
}

const CountryData* ApplicationController::getCountryFromCode(const std::string& code) const {
    for (const auto& country : countries)
        if (country.code == code) return &country;
    return nullptr;
}

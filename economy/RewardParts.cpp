/*
 * Formats a time span, opens the garage on a given bike and turns an object over time, as free
 * functions that keep no state of their own.
 */
#include "economy/RewardParts.h"

#include <algorithm>

#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "platform/Culture.h"
#include "platform/Log.h"

namespace rewards {

std::string countdown(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    using engine::Culture;
    // Hours are not wrapped at a day: 93784 seconds read 26:03:04.
    return Culture::twoDigits(seconds / 3600) + ":" + Culture::twoDigits(seconds / 60 % 60) + ":" +
           Culture::twoDigits(seconds % 60);
}

void showBikeInGarage(const std::string& model) {
    MenuController* menu = MenuController::instance();
    if (!menu) {
        engine::Debug::LogWarning("No menu in this scene; the bike '" + model + "' is not shown in the garage");
        return;
    }
    // If the garage is already the current screen it is not reopened, and prevMenuState keeps its
    // value.
    if (MenuController::menuState != MenuState::CARSELECT) {
        menu->hideActiveScreen();
        MenuController::prevMenuState = MenuController::menuState;
        MenuController::menuState = MenuState::CARSELECT;
        menu->displayActiveScreen();
    }
    MenuScreens::call(MenuScreens::displayCarModelInGarage, "garage", model);
}

engine::RoutineHandle turn(engine::Component* owner, engine::Vector3 angles, float seconds, engine::Ease ease) {
    // The start rotation is fixed at the call, while the owner is looked up again at each step, so
    // a step after its destruction does nothing.
    engine::Handle<engine::Component> self(owner);
    const engine::Quaternion from = owner->transform().localRotation();
    const engine::Quaternion to = engine::Quaternion::Euler(angles);
    return engine::Tween::run(owner, seconds, ease, [self, from, to](float k) {
        if (engine::Component* c = self.get()) c->transform().setLocalRotation(engine::Quaternion::Slerp(from, to, k));
    });
}

}  // namespace rewards

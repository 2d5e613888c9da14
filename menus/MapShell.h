#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
}

// What the map screen, the mode pickers and the daily races popup ask of screens they do not
// own. Each owner fills its entries in its awake and clears them in its onDestroy. An entry left
// unset does nothing and answers false; its first use writes one line to the debug log.
struct MapShell {
    // The menu states the map screen and the pickers switch between.
    static constexpr int32_t kPlayNowScreen = 0;
    static constexpr int32_t kModeSelect = 2;
    static constexpr int32_t kGangsMenu = 6;
    static constexpr int32_t kFreeRideMenu = 7;
    static constexpr int32_t kPoliceModeMenu = 9;

    // The coach's occasions these screens ask for.
    static constexpr int32_t kCoachMap = 1;
    static constexpr int32_t kCoachPolice = 7;
    static constexpr int32_t kCoachUpgrade = 8;
    static constexpr int32_t kCoachBoss = 10;
    static constexpr int32_t kCoachNewMap = 11;
    static constexpr int32_t kCoachFinalRace = 12;
    static constexpr int32_t kCoachTheEnd = 13;
    static constexpr int32_t kCoachFirstRaceFromMap = 16;
    static constexpr int32_t kCoachShowFirstRaceFromRaceSelect = 17;
    static constexpr int32_t kCoachFirstRaceFromRaceSelect = 18;

    // The store's pages.
    static constexpr int32_t kStoreCoin = 0;
    static constexpr int32_t kStoreVip = 3;

    // The menu shell: the modal popup (display, then one addButton per button, left to right,
    // in the same frame), the top bar with its maps root, and the screen switch.
    static inline std::function<void(const std::string& title, const std::string& message)> popupDisplay;
    static inline std::function<void(const std::string& text, std::function<void()> action, bool yellow)>
        popupAddButton;
    static inline std::function<void()> hideTopBar;
    static inline std::function<void()> displayMapsRoot;
    static inline std::function<void()> hideMapsRoot;
    static inline std::function<void(int32_t state)> setMenuState;
    static inline std::function<void()> displayActiveScreen;
    static inline std::function<void()> hideActiveScreen;
    // The main screen's panel of buttons.
    static inline std::function<void()> hideMainPanel;

    // The store overlay on a page; hide with force true closes it even during a purchase.
    static inline std::function<void(int32_t page)> displayStore;
    static inline std::function<void(bool force)> hideStore;
    // The coach: an occasion, an optional target, the spotlight radius, the side it stands on
    // and the arrow's extra height.
    static inline std::function<void(int32_t trainingType, engine::GameObject* target, float radius, bool right,
                                     float arrowAnimateConstant)> displayCoach;
    // The custom race panel.
    static inline std::function<void()> displayCustomRace;
    // Whether today's daily race of the streak is open; it also publishes the streak day to the
    // race catalogue.
    static inline std::function<bool()> canClaimDailyRace;
    // Refreshes the online season panel of the map's room.
    static inline std::function<void()> refreshSeasonPanel;
    // Greys the object out (grey true) or gives it its colours back; the children variant acts
    // on the direct children with those names.
    static inline std::function<void(engine::GameObject* obj, bool grey)> setGrey;
    static inline std::function<void(engine::GameObject* root, const std::vector<std::string>& names, bool grey)>
        setChildrenGrey;

    // Runs the entry, or logs once that it is missing and answers the neutral value.
    template <typename R, typename... P, typename... A>
    static R call(const std::function<R(P...)>& hook, const char* name, A&&... args) {
        if (hook) return hook(std::forward<A>(args)...);
        missing(name);
        if constexpr (!std::is_void_v<R>) return R{};
    }

    // The popup with a title and a message term and one yellow "ok" button without action.
    static void notice(const std::string& titleTerm, const std::string& message);

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset();

private:
    static void missing(const char* name);
};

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

enum class MenuState : int32_t;

// How the map screen, the mode pickers and the daily races popup reach the rest of the menu
// scene: the screen switch, the popup, the top bar, the store, the coach, the custom race panel
// and the daily-race streak. The one entry is filled by a screen not in the scene yet, in its
// awake, and cleared in its onDestroy; left unset it does nothing, and its first use writes one
// line to the debug log.
struct MapShell {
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

    // The online season panel of the map's room (MultiPlayerController).
    static inline std::function<void()> refreshSeasonPanel;

    // Runs the entry, or logs once that it is missing.
    template <typename... P, typename... A>
    static void call(const std::function<void(P...)>& hook, const char* name, A&&... args) {
        if (hook)
            hook(std::forward<A>(args)...);
        else
            missing(name);
    }

    // The screen switch: the current menu state, showing and hiding the screen it names, and the
    // main screen's panel of buttons.
    static void setMenuState(MenuState state);
    static void displayActiveScreen();
    static void hideActiveScreen();
    static void hideMainPanel();

    // The popup with a title term, a message and one yellow "ok" button without action.
    static void notice(const std::string& titleTerm, const std::string& message);
    // The "warning" popup with the message term, a grey "no" and a yellow "yes" that opens the
    // store on its coin page.
    static void askForCoins(const std::string& messageTerm);
    static void displayCoinStore();
    static void displayVipStore();
    static void hideStore();
    static void hideTopBar();
    static void displayMapsRoot();
    static void hideMapsRoot();
    static void displayCoach(int32_t trainingType, engine::GameObject* target, float radius, bool right,
                             float arrowAnimateConstant = 0);
    static void displayCustomRace();
    // Whether today's daily race of the streak is open; asking also gives the race catalogue the
    // streak day.
    static bool canClaimDailyRace();
    // Greys the object, and its direct children with those names, out or gives them their
    // colours back.
    static void setGrey(engine::GameObject* obj, const std::vector<std::string>& children, bool grey, bool objectToo);

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset();

private:
    static void missing(const char* name);
};

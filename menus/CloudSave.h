#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/SnapshotData.h"
#include "services/KestronaRecords.h"

// The popup the cloud save talks through; the menu's popup screen fills these from its awake and
// clears them in its onDestroy. Unset, nothing shows (one log line).
struct CloudSaveHooks {
    // Opens the popup with an already translated title and message, closing any open one.
    static inline std::function<void(const std::string& title, const std::string& message)> openPopup;
    // Adds a button to the popup being opened, left to right; a click closes it, then runs the action.
    static inline std::function<void(const std::string& caption, std::function<void()> action, bool yellow)>
        addPopupButton;
    static void reset();
};

// The settings screen's cloud save through the maker kit: the player's progress saved as a saved
// game of the game service, or replaced by one picked from the kit's list. The settings screen
// owns one, calls its button handler, and has it listen to the kit's answers while it is shown.
class CloudSave {
public:
    static constexpr int32_t kMaxSavedGamesShown = 5;
    static constexpr const char* kListTitle = "Vantoria2 Progress";
    static constexpr const char* kRestoredScene = "scenario";

    // The game-service calls the flows make: the maker kit's wrappers, unless a test fakes them.
    struct Kit {
        std::function<bool()> IsSignedIn;
        std::function<void()> SignIn;
        std::function<void(int32_t maxShown, const std::string& title, bool allowAdd, bool allowDelete)>
            ShowSnapshotList;
        std::function<void(const std::string& name, bool createIfMissing, const std::vector<uint8_t>& data,
                           const std::string& description)>
            SaveSnapshot;
        std::function<void(const std::string& name)> LoadSnapshot;
    };
    static Kit& kit();
    static void useKitWrappers();

    CloudSave() = default;
    CloudSave(const CloudSave&) = delete;
    CloudSave& operator=(const CloudSave&) = delete;
    ~CloudSave();

    // The kit's four answers reach this object only between these two calls.
    void listen();
    void stopListening();
    bool listening() const { return listening_; }

    void buttonSaveGameClicked();
    void snapshotListUserRequestedNewSnapshotEvent();
    void snapshotListUserSelectedSnapshotEvent(const KestronaTools::SnapshotMetadata& data);
    void loadSnapshotSucceededEvent(const KestronaTools::Snapshot& snapshot);
    void LoadSnapshotFailed(const std::string& errorCode);
    // The kit's report that the saved game was written; only then is the save called completed.
    void saveSnapshotSucceeded();

    // The record of the player's progress, from the store and the bike, race and mission
    // catalogues; maps, races and bikes the catalogues do not know are left out.
    static GameSnapshotData makeSnapshot();
    // "Player:" + name + ", Level:" + level + ", " + coins + " Coin, " + tickets + "Ticket".
    static std::string description(const GameSnapshotData& snapshot);
    // "File-" + local time in 100-ns ticks since year 1 + "-" + a number from 1000 to 9998.
    static std::string snapshotName();
    // The restore confirmed: replaces the progress by the saved game and loads the intro scene.
    // A saved game that is no such record changes nothing; answers whether it was restored.
    static bool restore(const std::vector<uint8_t>& bytes);

private:
    static void clickSound();
    static void popup(const std::string& title, const std::string& message);
    static void popupButton(const std::string& captionTerm, std::function<void()> action, bool yellow);

    bool listening_ = false;
};
